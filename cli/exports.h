// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "results/writers.h"

namespace brisel::cli {

/// Creates the folder of --out-dir and its parents where they are missing. Throws FileError
/// "cannot create folder DIR: reason", e.g. for a regular file in its way.
void createOutputFolder(const std::filesystem::path& folder);

/// The name the Listing column gives a listing: its file name without folder and last
/// extension ("sites/grid-b.1991.txt" gives "grid-b.1991"); "-" for standard input and for
/// what `isFile` says is no file (a pipe, a process substitution, a device).
std::string listingName(std::string_view listing, bool isFile = true);

/// Writes the workbook (xlsx) or CSV file (csv) of `runs` to `file`, or to standard output when
/// there is none. An existing file is replaced only once the new one is complete. Throws
/// FileError "cannot write NAME: reason".
void writeNumbers(Format format, const std::vector<results::NamedResults>& runs,
                  const std::optional<std::filesystem::path>& file);

/// The workbooks and CSV files of a run of brisel-table: one per listing as each comes, or, with
/// --combine, one of all listings when they are all read.
class NumbersOutput {
public:
    explicit NumbersOutput(const Options& options) : m_options(options) {}

    /// Takes the table text of the listing named `name` and what the scan told of its rows:
    /// writes its file to `file` (none: standard output), or keeps its results for `finish`
    /// when combining. Throws FileError.
    void add(std::string name, std::string_view tableText,
             std::span<const results::ListingRow> listingRows,
             const std::optional<std::filesystem::path>& file);
    /// When combining, writes the one file of every listing added, in the order added; nothing
    /// when none was added, so that an old file is not replaced by an empty one. Throws
    /// FileError.
    void finish();

private:
    const Options& m_options;
    std::vector<results::NamedResults> m_combined;
};

}  // namespace brisel::cli
