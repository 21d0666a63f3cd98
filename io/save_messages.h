// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "files.h"

namespace brisel::io {

/// The message of a failed save as every save of the window shows it: "Cannot create file NAME"
/// with the system's reason after a colon when the file could not be created
/// ("Cannot create file /media/stick/run1.csv: Read-only file system"), "Stream write error"
/// when writing it failed.
std::string saveErrorMessage(const FileError& error, std::string_view fileName);

}  // namespace brisel::io
