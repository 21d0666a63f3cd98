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
/// needs only the caller's buffers, and one that shrinks or is replaced while it is read gives an
/// error instead of a crash. A listing file is read as it was when opened, by several threads at
/// once; standard input and pipes in one pass.
class ListingInput {
public:
    /// The listing file at `path`. Opening a pipe waits for its writer, as command-line tools
    /// do. Throws FileError "cannot read NAME: reason" for a missing file, a folder or a file
    /// that cannot be opened.
    static ListingInput ofFile(const std::filesystem::path& path);
    /// The listing on standard input, read in one pass as it comes.
    static ListingInput ofStandardInput();

    /// Reads up to `buffer.size()` bytes; 0 only at the end. Throws FileError "cannot read NAME:
    /// reason" when reading fails or the file changes meanwhile.
    std::size_t read(std::span<char> buffer);
    /// The size of a listing file when it was opened; none for standard input, pipes and
    /// devices, which are read in one pass.
    std::optional<std::uint64_t> size() const { return m_file.size(); }
    /// Reads up to `buffer.size()` bytes of a listing file from byte `offset` on, fewer only at
    /// its end; several threads may read at once. Throws FileError as `read` does.
    std::size_t readAt(std::uint64_t offset, std::span<char> buffer) const;
    /// Throws FileError "cannot read NAME: the file changed while it was read" when a listing
    /// file read with `readAt` has become shorter or was replaced.
    void checkUnchanged() const;
    /// False for standard input, a pipe (also a process substitution such as <(zcat x.gz)) or a
    /// device: what has no file name of its own to name the listing by.
    bool isFile() const { return m_file.size().has_value(); }
    /// The listing's name in messages: its file name, or "standard input".
    const std::string& name() const { return m_name; }

private:
    ListingInput(std::string name, io::InputFile file);

    std::string m_name;
    io::InputFile m_file;
};

/// Scans the whole of `listing` into `table` and `log`, block by block in buffers of fixed size;
/// both grow, in order, as rows are found. A listing file is scanned in pieces on several
/// threads at once, and when many rows wait for an estimate line it is read ahead for one: if
/// none follows, the waiting rows are dropped at once instead of being held to the end. `facts`,
/// when given, is told of each estimate row. Throws FileError when the listing cannot be read to
/// its end, or when its first byte is NUL: it holds no text then. A file that the system gives
/// the size 0 is read to its end.
void scanListing(ListingInput& listing, table::LineList& table, table::LineList& log,
                 const table::RowFactsSink& facts = {});

}  // namespace brisel::cli
