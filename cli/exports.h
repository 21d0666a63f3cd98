// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files.h"
#include "listing_input.h"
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

/// An output that cannot be made or written (a sheet full, a full disk, a file open in another
/// program), as against a listing that cannot be read: with --combine the run stops there, and
/// nothing is written.
class OutputFailed : public FileError {
public:
    using FileError::FileError;
};

/// The workbooks and CSV files of a run of brisel-table, each written as its listing is read:
/// one per listing, or, with --combine, one of all listings.
class NumbersOutput {
public:
    explicit NumbersOutput(const Options& options);
    ~NumbersOutput();
    NumbersOutput(const NumbersOutput&) = delete;
    NumbersOutput& operator=(const NumbersOutput&) = delete;

    /// Reads `listing`, named `name` in the Listing column, and writes its rows to `file` (none:
    /// standard output) as they are found, or adds them to the combined file. Logs what was
    /// found to `log`. Throws FileError for the listing, OutputFailed for the output.
    void convert(ListingInput& listing, const std::string& name, table::LineList& log,
                 const std::optional<std::filesystem::path>& file);
    /// When combining, finishes the one file of every listing converted; nothing when none was,
    /// so that an old file is not replaced by an empty one. Throws FileError.
    void finish();

private:
    struct Export;
    std::unique_ptr<Export> open(const std::optional<std::filesystem::path>& file) const;

    const Options& m_options;
    std::unique_ptr<Export> m_combined;
};

}  // namespace brisel::cli
