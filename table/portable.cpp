// SPDX-License-Identifier: GPL-3.0-or-later
#include "portable.h"

#include <version>

#if !defined(__cpp_lib_to_chars) || __cpp_lib_to_chars < 201611L
#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#define FMT_HEADER_ONLY
#include <fmt/format.h>
// Set only where the library's own conversions are missing or incomplete; it picks the second half
// of the file for reading and writing together, never a mix of the two.
#define BRISEL_CHARCONV_STAND_IN 1
#endif

namespace brisel::portable {

std::unique_ptr<char[]> uninitializedChars(std::size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite) && __cpp_lib_smart_ptr_for_overwrite >= 202002L
    return std::make_unique_for_overwrite<char[]>(size);
#else
    // No parentheses after the brackets: `new char[size]()` would set every byte to zero. The
    // caller must write a byte before reading it.
    return std::unique_ptr<char[]>(new char[size]);
#endif
}

#ifndef BRISEL_CHARCONV_STAND_IN

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}

std::to_chars_result toChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}

std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                             int precision) {
    return std::to_chars(first, last, value, format, precision);
}

#else

namespace {

// As with std::to_chars, no terminating zero is written; the end of the text is known only from
// the returned pointer. A text that exactly fills the range fits, and one that is too long leaves
// it untouched.
std::to_chars_result copyOut(char* first, char* last, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(last - first)) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// printf's form of `value`, which the standard defines the formats with precision by.
std::string printed(const char* conversion, int precision, double value) {
    // The first call only measures, as the length depends on the value: a large one in fixed form
    // can have over 300 digits.
    const int length = std::snprintf(nullptr, 0, conversion, precision, value);
    // One byte more than the text, for the zero that snprintf writes at its end; pop_back takes it
    // off again. A failed call, with a negative length, ends as an empty text.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), conversion, precision, value);
    text.pop_back();
    return text;
}

// The shortest form: {fmt}'s shortest round-trip digits, laid out fixed or with an exponent,
// whichever is shorter.
std::string shortest(double value) {
    if (!std::isfinite(value)) return fmt::format("{}", value);
    const std::string text = fmt::format("{}", value);
    const bool negative = text.front() == '-';
    std::string digits;
    int pointAt = -1;  // digits before the decimal point
    std::size_t at = negative ? 1 : 0;
    // Gathers the digits without the point. For 1.5e-07 that gives "15" with pointAt 1, and the
    // exponent then moves pointAt to -6.
    for (; at < text.size() && text[at] != 'e'; ++at) {
        if (text[at] == '.') {
            pointAt = static_cast<int>(digits.size());
        } else {
            digits += text[at];
        }
    }
    if (pointAt < 0) pointAt = static_cast<int>(digits.size());
    if (at < text.size()) pointAt += std::stoi(text.substr(at + 1));
    // Zeros in front carry no value but shift the point: 0.001 gives "0001" with pointAt 1, then
    // "1" with pointAt -2.
    const std::size_t leading = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, leading);
    pointAt -= static_cast<int>(leading);
    digits.erase(digits.find_last_not_of('0') + 1);
    const std::string sign = negative ? "-" : "";
    // Only a zero has no digits left; negative zero keeps its sign.
    if (digits.empty()) return sign + "0";

    const int exponent = pointAt - 1;  // of the first digit
    std::string scientific = sign + digits.substr(0, 1);
    if (digits.size() > 1) scientific += "." + digits.substr(1);
    scientific += fmt::format("e{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));

    std::string fixed = sign;
    const int count = static_cast<int>(digits.size());
    if (pointAt <= 0) {
        fixed += "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (pointAt >= count) {
        fixed += digits + std::string(static_cast<std::size_t>(pointAt - count), '0');
    } else {
        fixed += digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
                 digits.substr(static_cast<std::size_t>(pointAt));
    }
    // On a tie the fixed form stays: 0.001 and 1e-03 both take five characters, while 0.0001 loses
    // to 1e-04.
    if (fixed.size() > scientific.size()) return scientific;
    // A whole number is printed exactly, as printf does, also past the digits that tell doubles
    // apart.
    if (pointAt >= count) return printed("%.*f", 0, value);
    return fixed;
}

}  // namespace

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    double read = 0;
    const auto result =
        fast_float::from_chars(first, last, read, fast_float::chars_format::general);
    // `value` is assigned only on success, so the caller's number survives every failure.
    if (result.ec != std::errc()) return {result.ptr, result.ec};
    // Beyond a double's range either way: an infinity, or zero from digits that are not all 0.
    const bool tooLarge = std::isinf(read) && std::none_of(first, result.ptr, [](char c) {
                              return c == 'i' || c == 'I' || c == 'n' || c == 'N';
                          });
    bool tooSmall = false;
    if (read == 0) {
        const char* mantissaEnd =
            std::find_if(first, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        // Only digits ahead of the exponent count: 0e5 is a true zero, while 1e-400 has a 1 there
        // and is out of range.
        tooSmall = std::any_of(first, mantissaEnd, [](char c) { return c >= '1' && c <= '9'; });
    }
    if (tooLarge || tooSmall) return {result.ptr, std::errc::result_out_of_range};
    value = read;
    return {result.ptr, std::errc()};
}

std::to_chars_result toChars(char* first, char* last, double value) {
    return copyOut(first, last, shortest(value));
}

std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                             int precision) {
    const char* conversion = format == std::chars_format::fixed ? "%.*f"
                             : format == std::chars_format::scientific ? "%.*e"
                                                                       : "%.*g";
    // printf takes a negative precision as omitted, which means 6 for these conversions.
    if (precision < 0) precision = 6;
    return copyOut(first, last, printed(conversion, precision, value));
}

#endif

}  // namespace brisel::portable
