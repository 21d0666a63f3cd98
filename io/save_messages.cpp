// SPDX-License-Identifier: GPL-3.0-or-later
#include "save_messages.h"

namespace brisel::io {

std::string saveErrorWords(const FileError& error, std::string_view fileName) {
    if (error.kind() == FileError::Kind::cannotCreate)
        return "Cannot create file " + std::string(fileName);
    return "Stream write error";
}

std::string saveErrorMessage(const FileError& error, std::string_view fileName) {
    std::string message = saveErrorWords(error, fileName);
    if (!error.reason().empty()) message += ": " + error.reason();
    return message;
}

}  // namespace brisel::io
