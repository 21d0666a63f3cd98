// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brisel::io {

/// A file that could not be read or written. `kind` says which step failed; `reason` is the
/// system's own words for why (e.g. "No such file or directory"). Each caller words the message
/// its user sees from these two.
class FileError : public std::runtime_error {
public:
    enum class Kind {
        cannotOpen,           ///< the listing could not be opened (missing, a folder, would block)
        cannotRead,           ///< reading failed part-way
        changedWhileReading,  ///< the file shrank or was replaced while it was read
        cannotCreate,         ///< the output could not be created (missing folder, refused)
        cannotWrite,          ///< writing, flushing or putting the output in place failed
    };

    FileError(Kind kind, std::string reason);

    Kind kind() const { return m_kind; }
    const std::string& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::string m_reason;
};

/// Whether opening a file may wait for another program. The window refuses a FIFO, a socket or
/// any file whose opening or reading would block; the converter waits, as command-line tools do.
enum class Waiting { refuse, allow };

/// A listing read block by block into the caller's buffer, never mapped.
class InputFile {
public:
    /// Opens `path` for reading. Throws FileError(cannotOpen).
    static InputFile open(const std::filesystem::path& path, Waiting waiting);
    /// Standard input, in binary mode.
    static InputFile standardInput();

    InputFile(InputFile&&) noexcept;
    InputFile& operator=(InputFile&&) noexcept;
    ~InputFile();

    /// Reads up to `buffer.size()` bytes; 0 only at the end. Throws FileError(cannotRead), or
    /// FileError(changedWhileReading) when a regular file ends before the size it had when
    /// opened or is replaced meanwhile; with Waiting::refuse, FileError(cannotOpen) for a device
    /// that has nothing to give at once (a terminal).
    std::size_t read(std::span<char> buffer);
    /// The size of a regular file when it was opened; none for pipes, devices and standard input.
    std::optional<std::uint64_t> size() const;
    /// Reads up to `buffer.size()` bytes of a regular file from byte `offset` on, fewer only
    /// where the file ends as it was when opened, without moving where `read` goes on. Several
    /// threads may read at once. Throws FileError(changedWhileReading) when the file has become
    /// shorter, FileError(cannotRead) when reading fails or for a file that cannot be read at an
    /// offset (a pipe, a device, standard input).
    std::size_t readAt(std::uint64_t offset, std::span<char> buffer) const;
    /// For a regular file read with `readAt`: throws FileError(changedWhileReading) when it has
    /// become shorter than when it was opened or its name now leads to another file.
    void checkUnchanged() const;
    /// Starts reading a regular file again at its first byte; the checks of `read` then hold
    /// for the new pass, against the size at opening. Throws FileError(cannotRead) for a file
    /// that cannot be read twice (a pipe, a device, standard input).
    void rewind();

private:
    struct State;
    explicit InputFile(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

/// An output written piece by piece and put in place only by `finish`: until then, and after any
/// failure, the file that was there keeps its bytes, and no temporary file is left behind.
/// A regular file keeps its identity (owner, group, mode, hard links, a symbolic link to it);
/// devices and names of already open files (/dev/stdout) are written in place. A file that
/// cannot be replaced by a rename (several hard links, another user's file in a sticky folder) is
/// rewritten in place after a copy of its old content is on disk beside it as NAME~, which goes
/// once the new content is on disk: a program stopped half way leaves the old content whole
/// there. A temporary file that a killed program left in the folder is removed by the next save
/// there.
class OutputFile {
public:
    /// Opens `path` for writing. Throws FileError(cannotCreate), also for a file without any
    /// write permission bit (root included).
    static OutputFile create(const std::filesystem::path& path, Waiting waiting);
    /// Standard output, in binary mode.
    static OutputFile standardOutput();

    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    /// Abandons an unfinished output: the old file stays as it was.
    ~OutputFile();

    /// Throws FileError(cannotWrite); with Waiting::refuse, FileError(cannotCreate) for a device
    /// that takes nothing more at once.
    void write(std::string_view bytes);
    /// Puts every byte on disk and in place. Throws FileError(cannotWrite).
    void finish();

private:
    struct State;
    explicit OutputFile(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;

    // Writes bytes already in memory straight into a file that is written in place, with no
    // copy on the side.
    friend void saveFile(const std::filesystem::path& path, std::string_view bytes,
                         Waiting waiting);
};

/// Writes `bytes` as the whole new content of `path`, safely as OutputFile does.
void saveFile(const std::filesystem::path& path, std::string_view bytes, Waiting waiting);

/// Makes SIGINT, SIGTERM and SIGHUP (on Windows, Ctrl-C, Ctrl-Break and closing the console) end
/// the program as they do by default, with status 130, 143 or 129, once the temporary files of the
/// outputs not yet finished are removed; an output that is being put in place is finished first.
/// For command-line programs; a signal ignored from the start stays ignored.
void endOnInterruption();

/// Where a file is stored: two names with equal ids name the same file, whether through hard
/// links, symbolic links or different spellings of one path.
struct FileId {
    std::uint64_t device = 0;  ///< the file system (POSIX) or volume (Windows) that holds it
    std::uint64_t index = 0;   ///< the file within it: inode or file index
    bool operator==(const FileId&) const = default;
};

/// The id of the regular file that `path` names, at the end of its symbolic links; none when no
/// such file is there (a folder, a device, a pipe) or the system cannot tell.
std::optional<FileId> idOf(const std::filesystem::path& path);

/// The path that a name in UTF-8 stands for, on every system: on Windows a path made from a plain
/// std::string would read it in the ANSI code page, which cannot hold every name ("湖.txt").
/// `path.string()` gives the name back in UTF-8.
std::filesystem::path pathOf(std::string_view utf8Name);

}  // namespace brisel::io
