// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brisel::cli {

/// A listing that could not be read or an output that could not be written. The message is the
/// one the user sees, e.g. "cannot read hares.txt: No such file or directory".
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where one table goes, written piece by piece as it is made. A file is replaced only once all
/// of it is written: the pieces go to a temporary file beside it, which `finish` renames over it
/// with the old file's permissions. A target that exists but is not a regular file (a device, a
/// pipe, a name of an already open file such as /dev/stdout) is written in place. An existing
/// file without any write permission bit is refused and kept. Every failure throws FileError,
/// and an unfinished output leaves no temporary file behind.
class TableOutput {
public:
    /// Standard output (binary mode on Windows).
    TableOutput();
    /// The file at `path`; throws FileError when it cannot be created.
    explicit TableOutput(const std::filesystem::path& path);
    TableOutput(const TableOutput&) = delete;
    TableOutput& operator=(const TableOutput&) = delete;
    ~TableOutput();

    void write(std::string_view bytes);
    /// Flushes what was written and puts a replacing file in place.
    void finish();

private:
    [[noreturn]] void fail();

    std::string m_name;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::optional<std::filesystem::perms> m_oldPermissions;
    std::ofstream m_file;
    bool m_toStandardOutput = false;
    bool m_finished = false;
};

/// Writes `bytes` to standard output and flushes it. Throws FileError when the bytes do not all
/// get through, e.g. on a full disk.
void writeStandardOutput(std::string_view bytes);

/// Puts standard input and standard output in binary mode where the platform translates line
/// ends; nothing elsewhere.
void useBinaryStandardStreams();

}  // namespace brisel::cli
