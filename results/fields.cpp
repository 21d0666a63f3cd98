// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a cell of a table: the number rule, blanks trimmed, words and the first model name.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "results.h"
#include "table/estimate.h"
#include "table/portable.h"

namespace brisel::results {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a plain decimal of at most 15 digits without an exponent ("-6.2841", "118"):
// its digits as a whole number and the power of ten of its decimals are both exact doubles,
// so the one division rounds as correctly as a full reading of the number would.
double valueOfShortDecimal(std::string_view printed, int decimals) {
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::int64_t digits = 0;
    for (const char c : printed) {
        if (isDigit(c)) digits = digits * 10 + (c - '0');
    }
    const double value = static_cast<double>(digits) / powersOfTen[decimals];
    return printed.front() == '-' ? -value : value;
}

// Beyond this many digits a whole number of them may not be an exact double.
constexpr std::size_t mostShortDigits = 15;

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

Field readField(std::string_view cell) {
    Field field;
    field.text = std::string(cell);
    const std::string_view printed = trimBlanks(cell);
    if (printed.empty()) return field;
    field.kind = Field::Kind::text;

    // Checked by hand first, so that only sign, digits, one point and an exponent pass:
    // from_chars alone would also take "inf", "nan" and hexadecimal digits.
    std::size_t at = 0;
    const bool plus = printed[at] == '+';
    if (printed[at] == '+' || printed[at] == '-') ++at;
    std::size_t digits = 0;
    while (at < printed.size() && isDigit(printed[at])) ++at, ++digits;
    int decimals = 0;
    if (at < printed.size() && printed[at] == '.') {
        ++at;
        while (at < printed.size() && isDigit(printed[at])) ++at, ++decimals;
    }
    if (digits + decimals == 0) return field;
    bool exponent = false;
    if (at < printed.size() && (printed[at] == 'e' || printed[at] == 'E')) {
        exponent = true;
        ++at;
        if (at < printed.size() && (printed[at] == '+' || printed[at] == '-')) ++at;
        std::size_t exponentDigits = 0;
        while (at < printed.size() && isDigit(printed[at])) ++at, ++exponentDigits;
        if (exponentDigits == 0) return field;
    }
    if (at != printed.size()) return field;

    if (!exponent && digits + static_cast<std::size_t>(decimals) <= mostShortDigits) {
        field.kind = Field::Kind::number;
        field.value = valueOfShortDecimal(printed, decimals);
        field.decimals = decimals;
        return field;
    }
    // from_chars takes a minus sign but no plus sign.
    const std::string_view number = plus ? printed.substr(1) : printed;
    double value = 0;
    const auto [end, error] =
        portable::fromChars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
        return field;
    }
    field.kind = Field::Kind::number;
    field.value = value;
    field.decimals = decimals;
    field.exponent = exponent;
    return field;
}

std::string firstModelName(std::string_view text) {
    return std::string(table::firstModelName(text));
}

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !isBlank(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

}  // namespace brisel::results
