// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "files.h"

namespace brisel::io {

/// The words of a failed save as every save of the window shows them: "Cannot create file NAME"
/// when the file could not be created, "Stream write error" when writing it failed.
std::string saveErrorWords(const FileError& error, std::string_view fileName);

/// The same words with the system's reason after a colon:
/// "Cannot create file /media/stick/run1.csv: Read-only file system".
std::string saveErrorMessage(const FileError& error, std::string_view fileName);

}  // namespace brisel::io
