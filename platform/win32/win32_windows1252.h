// SPDX-License-Identifier: GPL-3.0-or-later
// A text area's Windows-1252 bytes as the UTF-16 text of other programs, and back.
#pragma once

#include <string>
#include <string_view>

namespace brisel::win32 {

/// Windows-1252 bytes as UTF-16 text for other programs.
std::wstring wideOfWindows1252(std::string_view bytes);

/// UTF-16 text of another program as Windows-1252 bytes, "?" for a character the code page
/// lacks (one "?" for a character outside the Basic Multilingual Plane).
std::string windows1252OfWide(std::wstring_view text);

}  // namespace brisel::win32
