// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "results.h"

namespace brisel::results {

/// The results of one listing, and the name the Listing column gives it (the file name without
/// folder and extension, "-" for standard input, or empty).
struct NamedResults {
    std::string listing;
    Results results;
};

/// Where the bytes of an export go, a piece at a time.
using ByteSink = std::function<void(std::string_view)>;

/// A workbook that would hold more rows than a sheet takes: nothing of it can be written.
class SheetFullError : public std::runtime_error {
public:
    SheetFullError();
};

/// Writes an export of one or more listings row by row, as the rows are found, in memory that
/// does not grow with the rows. Its two sheets ("Estimates", "Model selection") take their rows
/// in any interleaving; each keeps its own order.
class NumbersWriter {
public:
    virtual ~NumbersWriter() = default;
    /// A row of "Estimates": an estimate row, or a note, of the listing named `listing`, which
    /// stands in `section` (none above any section).
    virtual void estimateRow(std::string_view listing, const SelectionSection* section,
                             const EstimateRow& row) = 0;
    /// The rows of "Model selection" for `section`, the `number`th of its listing (from 1):
    /// one per model; none for a section without models or criteria.
    virtual void selectionSection(std::string_view listing, int number,
                                  const SelectionSection& section) = 0;
    /// Writes what is left. Nothing may be added afterwards.
    virtual void finish() = 0;
};

/// The CSV: RFC 4180, UTF-8, a header row, the columns of the "Estimates" sheet; each row goes
/// to `out` as it comes (the "Model selection" sheet has no part in it).
std::unique_ptr<NumbersWriter> csvWriter(ByteSink out);

/// The Excel workbook: sheets "Estimates" and "Model selection", numbers as numeric cells
/// showing the printed decimals, text taken as Windows-1252. Rows are written as they come, in
/// the library's constant-memory mode, into a file of the system's temporary folder that has no
/// name where the system allows it; `finish` hands the workbook's bytes to `out` a block at a
/// time. Throws std::runtime_error with a message for the user when the library fails, and
/// SheetFullError at the row that a sheet cannot take.
std::unique_ptr<NumbersWriter> workbookWriter(ByteSink out);

/// Writes every section and row of `runs` through `writer`, in table order, and finishes it.
void writeRuns(const std::vector<NamedResults>& runs, NumbersWriter& writer);

/// The workbook of the runs (see workbookWriter), as bytes.
std::string workbookBytes(const std::vector<NamedResults>& runs);

/// The CSV of the runs (see csvWriter), as bytes.
std::string csvBytes(const std::vector<NamedResults>& runs);

}  // namespace brisel::results
