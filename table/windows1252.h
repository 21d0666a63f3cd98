// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace brisel::table {

/// The Unicode character of one byte of Brisel's texts, which are Windows-1252, the code page of
/// the listings. The five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
/// 0x9D) stand for the control characters of the same number, as Windows itself decodes them,
/// so every byte has a character of its own.
char16_t unicodeOfWindows1252(unsigned char byte);

/// The Windows-1252 byte of a character of the Basic Multilingual Plane, or "?" when the code
/// page has none.
char windows1252OfUnicode(char16_t character);

/// `text` as UTF-8, each byte taken as its Windows-1252 character; a NUL byte, which no reader
/// or drawing takes inside a text, becomes the replacement character U+FFFD.
std::string utf8OfWindows1252(std::string_view text);

/// `text` as UTF-16, the text that other programs take: one unit per byte, each its Windows-1252
/// character, so that every text comes back whole through `windows1252OfUtf16`.
std::u16string utf16OfWindows1252(std::string_view text);

/// The Windows-1252 bytes of another program's UTF-16 text: one byte per character, "?" for a
/// character that the code page lacks; a character outside the Basic Multilingual Plane (a
/// surrogate pair) and a lone half of such a pair give one "?" each.
std::string windows1252OfUtf16(std::u16string_view text);

}  // namespace brisel::table
