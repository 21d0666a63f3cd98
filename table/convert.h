// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "scan.h"

namespace brisel::table {

/// What one scan of a listing file into an empty table and an empty log gives.
struct Conversion {
    std::string table;  ///< the table text, every line followed by CR LF
    std::string log;    ///< the log text, every line followed by CR LF
};

/// Loads a listing file's bytes as the window loads them (cut at the first NUL byte, line ends
/// made uniform) and scans them once into an empty table and log, a block at a time as the
/// converter reads a file. `facts`, when given, is told of each estimate row.
Conversion convertListing(std::string_view fileBytes, const RowFactsSink& facts = {});

}  // namespace brisel::table
