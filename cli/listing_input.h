// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "files.h"
#include "io/files.h"
#include "table/line_list.h"
#include "table/scan.h"

namespace brisel::cli {

/// One listing, read a block at a time through brisel::io, never mapped: a listing of any size
/// needs only the caller's buffer, and one that shrinks or is replaced while it is read gives an
/// error instead of a crash.
class ListingInput {
public:
    /// The listing file at `path`. Opening a pipe waits for its writer, as command-line tools
    /// do. Throws FileError "cannot read NAME: reason" for a missing file, a folder or a file
    /// that cannot be opened.
    static ListingInput ofFile(const std::filesystem::path& path);
    /// Standard input.
    static ListingInput ofStandardInput();

    /// Reads up to `buffer.size()` bytes; 0 only at the end. Throws FileError "cannot read NAME:
    /// reason" when reading fails or the file changes meanwhile.
    std::size_t read(std::span<char> buffer);
    /// Whether the listing holds the text of an estimate line ("opulation estimate is") from its
    /// byte `from` on; none for a listing that cannot be read twice (standard input, a pipe, a
    /// device). A file is read again for this, through `buffer`, and then on from `position`,
    /// where reading left off. Throws FileError as `read` does.
    std::optional<bool> holdsEstimateLineFrom(std::uint64_t from, std::uint64_t position,
                                              std::span<char> buffer);
    /// False for standard input, a pipe (also a process substitution such as <(zcat x.gz)) or a
    /// device: what has no file name of its own to name the listing by.
    bool isFile() const { return m_file.size().has_value(); }

private:
    ListingInput(std::string name, io::InputFile file);
    void rewindTo(std::uint64_t position, std::span<char> buffer);

    std::string m_name;
    io::InputFile m_file;
};

/// Scans the whole of `listing` into `table` and `log`, block by block in one reused buffer of
/// fixed size; both grow as rows are found. When many rows wait for an estimate line, a file is
/// read ahead for one: if none follows, the waiting rows are dropped at once instead of being
/// held to the end. `facts`, when given, is told of each estimate row. Throws FileError when the
/// listing cannot be read to its end.
void scanListing(ListingInput& listing, table::LineList& table, table::LineList& log,
                 const table::RowFactsSink& facts = {});

}  // namespace brisel::cli
