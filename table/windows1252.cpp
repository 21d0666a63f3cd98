// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows1252.h"

#include <array>
#include <cstddef>

namespace brisel::table {
namespace {

// The characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> highControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

}  // namespace

// The table is indexed by the byte less 0x80: 0x80 reads entry 0, U+20AC, and 0x9F reads entry 31,
// U+0178. Outside that range the byte's value is already its code point.
char16_t unicodeOfWindows1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return highControls[byte - 0x80];
    return byte;
}

std::string utf8OfWindows1252(std::string_view text) {
    std::string out;
    // The extra eighth is a starting guess: bytes from 0x80 on take two or three bytes in UTF-8,
    // and the string grows when there are many.
    out.reserve(text.size() + text.size() / 8);
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        const char32_t character = code == 0 ? char32_t{0xFFFD} : unicodeOfWindows1252(code);
        if (character < 0x80) {
            out += static_cast<char>(character);
        } else if (character < 0x800) {
            out += static_cast<char>(0xC0 | (character >> 6));
            out += static_cast<char>(0x80 | (character & 0x3F));
        } else {
            // Three bytes are enough, since no character here lies beyond U+FFFF: U+20AC gives
            // 0xE2 0x82 0xAC. The U+FFFD put in for a NUL comes this way too.
            out += static_cast<char>(0xE0 | (character >> 12));
            out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (character & 0x3F));
        }
    }
    return out;
}

char windows1252OfUnicode(char16_t character) {
    // U+0080 to U+009F are left to the table, as only five of them have a byte: U+0081 is found at
    // entry 1, while U+0080 is in no entry and gives "?".
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<char>(character);
    }
    for (std::size_t index = 0; index < highControls.size(); ++index) {
        if (highControls[index] == character) return static_cast<char>(0x80 + index);
    }
    return '?';
}

std::u16string utf16OfWindows1252(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    for (std::size_t at = 0; at < text.size(); ++at)
        out[at] = unicodeOfWindows1252(static_cast<unsigned char>(text[at]));
    return out;
}

std::string windows1252OfUtf16(std::u16string_view text) {
    const auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; };
    const auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // Stepping over the low unit here keeps a pair to one "?"; otherwise the next round would
        // add a second one.
        if (isHigh(unit) || isLow(unit)) {
            // A pair's two units stand for one character.
            if (isHigh(unit) && at + 1 < text.size() && isLow(text[at + 1])) ++at;
            out += '?';
        } else {
            out += windows1252OfUnicode(unit);
        }
    }
    return out;
}

}  // namespace brisel::table
