// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a cell of a table: the number rule, blanks trimmed, words and the first model name.
#include <cmath>
#include <cstddef>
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
