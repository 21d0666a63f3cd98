// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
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

/// The whole content of a file, byte for byte. Throws FileError for a missing file, a folder or
/// a file that cannot be read.
std::string readFile(const std::filesystem::path& path);

/// Everything on standard input, byte for byte (binary mode on Windows too).
std::string readStandardInput();

/// Writes `bytes` to `path` so that an existing file is replaced only once all of them are
/// written: through a temporary file beside it, renamed over it with the old file's
/// permissions. A target that exists but is not a regular file (a device, a pipe) is written in
/// place. An existing file without any write permission bit is refused and kept. Throws
/// FileError; on failure no temporary file stays behind.
void writeFileSafely(const std::filesystem::path& path, std::string_view bytes);

/// Writes `bytes` to standard output (binary mode on Windows) and flushes it. Throws FileError
/// when the bytes do not all get through, e.g. on a full disk.
void writeStandardOutput(std::string_view bytes);

/// Puts standard input and standard output in binary mode where the platform translates line
/// ends; nothing elsewhere.
void useBinaryStandardStreams();

}  // namespace brisel::cli
