// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/files.h"

namespace brisel::cli {

/// A listing that could not be read or an output that could not be written. The message is the
/// one the user sees, e.g. "cannot read hares.txt: No such file or directory".
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where one table goes, written piece by piece as it is made, through the safe output of
/// brisel::io: a file is put in place only once all of it is written, and keeps its identity
/// (owner, group, mode, hard links, a symbolic link to it); devices, pipes and names of already
/// open files (/dev/stdout) are written as the table comes. Every failure throws FileError
/// "cannot write NAME: reason", and an unfinished output leaves everything as it was.
class TableOutput {
public:
    /// Standard output (binary mode on Windows).
    TableOutput();
    /// The file at `path`; throws FileError when it cannot be created. Opening a pipe waits for
    /// its reader, as command-line tools do.
    explicit TableOutput(const std::filesystem::path& path);

    void write(std::string_view bytes);
    /// Puts every byte on disk and the file in place.
    void finish();

private:
    std::string m_name;
    io::OutputFile m_file;
};

/// Writes `bytes` to standard output. Throws FileError when the bytes do not all get through,
/// e.g. on a full disk.
void writeStandardOutput(std::string_view bytes);

}  // namespace brisel::cli
