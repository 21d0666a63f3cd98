// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "line_list.h"

namespace brisel::table {

/// Runs one scan over a capture listing: appends each model-selection section and one row per
/// estimate block to `table`, and what was found to `log`. `listing` is the listing area's whole
/// text, its lines broken by CR LF, lone CR or lone LF, read as `LineList::get` reads them
/// (a final empty line uncounted, lines cut to `maxLineLength`). Never fails: missing pieces of
/// the listing give empty fields or no row. Its cost grows linearly with the listing.
void scan(std::string_view listing, LineList& table, LineList& log);

}  // namespace brisel::table
