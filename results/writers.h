// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "results.h"

namespace brisel::results {

/// The results of one listing, and the name the Listing column gives it (the file name without
/// folder and extension, "-" for standard input, or empty).
struct NamedResults {
    std::string listing;
    Results results;
};

/// The Excel workbook of the runs: sheets "Estimates" and "Model selection", numbers as numeric
/// cells showing the printed decimals, text taken as Windows-1252. Returns the file's bytes;
/// throws std::runtime_error with a message for the user when the library fails.
std::string workbookBytes(const std::vector<NamedResults>& runs);

/// The CSV of the runs: RFC 4180, UTF-8, a header row, the columns of the "Estimates" sheet.
std::string csvBytes(const std::vector<NamedResults>& runs);

}  // namespace brisel::results
