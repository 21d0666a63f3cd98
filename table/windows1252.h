// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace brisel::table {

/// The Unicode character of one byte of Brisel's texts, which are Windows-1252, the code page of
/// the listings. The five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
/// 0x9D) stand for the control characters of the same number, as Windows itself decodes them,
/// so every byte has a character of its own.
char16_t unicodeOfWindows1252(unsigned char byte);

/// The Windows-1252 byte of a character of the Basic Multilingual Plane, or "?" when the code
/// page has none.
char windows1252OfUnicode(char16_t character);

}  // namespace brisel::table
