// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the temporary files that a save makes beside its target, the same on every system:
// ".brisel-", sixteen lower-case hexadecimal digits and ".tmp". Hidden on POSIX systems, short so
// that it fits wherever the target's name fits, and recognisable as ours, so that the next save in
// the folder can remove one that a killed run left behind. For the system files only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brisel::io {

inline constexpr std::string_view temporaryPrefix = ".brisel-";
inline constexpr std::string_view temporarySuffix = ".tmp";
inline constexpr std::size_t temporaryDigits = 16;

/// The temporary name that `number` stands for, in the system's characters (char or wchar_t).
template <typename Char>
std::basic_string<Char> temporaryName(std::uint64_t number) {
    std::basic_string<Char> name(temporaryPrefix.begin(), temporaryPrefix.end());
    for (std::size_t digit = temporaryDigits; digit-- > 0;) {
        name += static_cast<Char>("0123456789abcdef"[(number >> (4 * digit)) & 0xf]);
    }
    name.append(temporarySuffix.begin(), temporarySuffix.end());
    return name;
}

/// True for a name that `temporaryName` gives.
template <typename Char>
bool isTemporaryName(std::basic_string_view<Char> name) {
    const auto holds = [&name](std::size_t at, std::string_view part) {
        return std::equal(part.begin(), part.end(), name.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char a, Char b) { return static_cast<Char>(a) == b; });
    };
    if (name.size() != temporaryPrefix.size() + temporaryDigits + temporarySuffix.size() ||
        !holds(0, temporaryPrefix) ||
        !holds(name.size() - temporarySuffix.size(), temporarySuffix)) {
        return false;
    }
    const auto digits = name.substr(temporaryPrefix.size(), temporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](Char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace brisel::io
