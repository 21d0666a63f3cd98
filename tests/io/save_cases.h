// SPDX-License-Identifier: GPL-3.0-or-later
// What the file module's tests share on every system: naming an error, catching one, and the two
// ways to save.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "io/files.h"

namespace brisel::io::test {

inline const char* kindName(FileError::Kind kind) {
    switch (kind) {
        case FileError::Kind::cannotOpen:
            return "cannotOpen";
        case FileError::Kind::cannotRead:
            return "cannotRead";
        case FileError::Kind::changedWhileReading:
            return "changedWhileReading";
        case FileError::Kind::cannotCreate:
            return "cannotCreate";
        case FileError::Kind::cannotWrite:
            return "cannotWrite";
    }
    return "?";
}

/// The error that `action` throws, if any.
inline std::optional<FileError> errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& error) {
        return error;
    }
    return std::nullopt;
}

inline std::string describe(const std::optional<FileError>& error) {
    return error ? std::string(kindName(error->kind())) + ": " + error->reason() : "no error";
}

/// The two ways to save: all bytes at once, or streamed in pieces as the converter does.
enum class Way { whole, streamed };

inline const char* wayName(Way way) { return way == Way::whole ? "saveFile" : "OutputFile"; }

inline void save(Way way, const std::filesystem::path& path, std::string_view bytes,
                 Waiting waiting = Waiting::refuse) {
    if (way == Way::whole) return saveFile(path, bytes, waiting);
    OutputFile output = OutputFile::create(path, waiting);
    const std::size_t third = bytes.size() / 3;
    output.write(bytes.substr(0, third));
    output.write(bytes.substr(third, third));
    output.write(bytes.substr(2 * third));
    output.finish();
}

inline const std::string newTable = "Model\tN\r\nM(o)\t 5 \r\n";

}  // namespace brisel::io::test
