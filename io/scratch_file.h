// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace brisel::io {

/// A temporary file that a library writes by its name and the caller then reads back, which
/// leaves nothing behind. On Linux it has no name in any folder (O_TMPFILE): the library opens it
/// through /proc/self/fd, and a kill at any moment leaves nothing. Where the system cannot make
/// such a file (Windows, a file system without O_TMPFILE), it is a named file
/// "brisel-scratch-PID-N" in `folder`, removed when this object goes; one that a killed
/// program left is removed by the next one made in that folder.
class ScratchFile {
public:
    /// A new empty scratch file in `folder`. Throws FileError(cannotCreate) with the system's
    /// reason, e.g. for a missing folder.
    explicit ScratchFile(const std::filesystem::path& folder);
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    /// The name by which another library opens the file, in UTF-8.
    const std::string& name() const;
    /// Reads up to `buffer.size()` bytes from `offset` on, fewer only at the end, once the
    /// library has written and closed the file. Throws FileError(cannotRead).
    std::size_t readAt(std::uint64_t offset, std::span<char> buffer);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace brisel::io
