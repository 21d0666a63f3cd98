// SPDX-License-Identifier: GPL-3.0-or-later
// Text turned between the program's UTF-8 and Windows's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace brisel::win32 {

/// UTF-8 as UTF-16; empty for an empty text.
std::wstring toWide(std::string_view utf8);
/// UTF-16 as UTF-8; empty for an empty text.
std::string toUtf8(std::wstring_view wide);

}  // namespace brisel::win32
