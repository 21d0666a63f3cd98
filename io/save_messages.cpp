// SPDX-License-Identifier: GPL-3.0-or-later
#include "save_messages.h"

namespace brisel::io {

// Turns a failed save into text; kinds other than cannotCreate drop both the file name and the
// reason.
std::string saveErrorMessage(const FileError& error, std::string_view fileName) {
    if (error.kind() != FileError::Kind::cannotCreate) return "Stream write error";
    std::string message = "Cannot create file " + std::string(fileName);
    if (!error.reason().empty()) message += ": " + error.reason();
    return message;
}

}  // namespace brisel::io
