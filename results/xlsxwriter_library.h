// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xlsxwriter.h>

namespace brisel::results {

// The functions of libxlsxwriter that the workbook writer calls.
#define BRISEL_XLSXWRITER_FUNCTIONS(X)     \
    X(format_set_bold)                     \
    X(format_set_num_format)               \
    X(lxw_strerror)                        \
    X(lxw_workbook_free)                   \
    X(workbook_add_format)                 \
    X(workbook_add_worksheet)              \
    X(workbook_close)                      \
    X(workbook_new_opt)                    \
    X(workbook_set_custom_property_string) \
    X(workbook_set_properties)             \
    X(worksheet_autofilter)                \
    X(worksheet_freeze_panes)              \
    X(worksheet_set_column)                \
    X(worksheet_write_boolean)             \
    X(worksheet_write_number)              \
    X(worksheet_write_string)

/// libxlsxwriter's functions, called through this table. Where the library is a shared one of
/// the system it is loaded by the first workbook written: most runs of brisel-table write only
/// tables, and loading it with the libraries it needs (libcrypto is one) at every start would
/// cost each run some milliseconds.
struct XlsxwriterLibrary {
#define BRISEL_XLSXWRITER_POINTER(name) decltype(&::name) name = nullptr;
    BRISEL_XLSXWRITER_FUNCTIONS(BRISEL_XLSXWRITER_POINTER)
#undef BRISEL_XLSXWRITER_POINTER
};

/// The library, loaded on the first call. Throws std::runtime_error saying that the workbook
/// cannot be made, and why, when it cannot be loaded; a later call tries again.
const XlsxwriterLibrary& xlsxwriterLibrary();

}  // namespace brisel::results
