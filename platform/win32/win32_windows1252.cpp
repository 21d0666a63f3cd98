// SPDX-License-Identifier: GPL-3.0-or-later
// A text area's Windows-1252 bytes as UTF-16 and back, a character at a time through the
// table's own code page.
#include "win32_windows1252.h"

#include "table/windows1252.h"

namespace brisel::win32 {

std::wstring wideOfWindows1252(std::string_view bytes) {
    std::wstring text(bytes.size(), L'\0');
    for (std::size_t at = 0; at < bytes.size(); ++at)
        text[at] = static_cast<wchar_t>(
            brisel::table::unicodeOfWindows1252(static_cast<unsigned char>(bytes[at])));
    return text;
}

std::string windows1252OfWide(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const wchar_t unit = text[at];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) ++at;
        const bool surrogate = unit >= 0xD800 && unit < 0xE000;
        bytes += surrogate ? '?' : brisel::table::windows1252OfUnicode(static_cast<char16_t>(unit));
    }
    return bytes;
}

}  // namespace brisel::win32
