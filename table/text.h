// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace brisel::table {

/// A text of 8-bit characters: one byte is one character, no encoding is applied.
using Text = std::string;

/// Number of characters; 0 for the empty text.
int length(std::string_view text);

namespace detail {
/// `find` for a text with more than sixteen places where `pattern` may start.
int findInLongText(std::string_view text, std::string_view pattern);
}  // namespace detail

/// One-based position of the first occurrence of `pattern`, byte for byte and case-sensitive;
/// 0 when absent, when `pattern` is empty, or when `text` is shorter than `pattern`.
inline int find(std::string_view text, std::string_view pattern) {
    if (pattern.empty() || text.size() < pattern.size()) return 0;
    if (pattern.size() == 1) {
        // A blank mostly stands within the first few characters.
        const size_t nearEnd = std::min<size_t>(text.size(), 16);
        for (size_t at = 0; at < nearEnd; ++at) {
            if (text[at] == pattern[0]) return static_cast<int>(at) + 1;
        }
        if (text.size() == nearEnd) return 0;
        const int later = detail::findInLongText(text.substr(nearEnd), pattern);
        return later == 0 ? 0 : later + static_cast<int>(nearEnd);
    }
    const size_t positions = text.size() - pattern.size() + 1;
    if (positions > 16) return detail::findInLongText(text, pattern);
    // Short texts, such as what is left of a line once its words are cut off, are tested place
    // by place where the call of a faster search would cost more than it saves.
    for (size_t at = 0; at < positions; ++at) {
        if (text[at] == pattern[0] &&
            std::char_traits<char>::compare(text.data() + at + 1, pattern.data() + 1,
                                            pattern.size() - 1) == 0) {
            return static_cast<int>(at) + 1;
        }
    }
    return 0;
}

/// The min(n, length - p + 1) characters starting at one-based position p;
/// empty when p < 1, p > length or n <= 0.
Text substring(std::string_view text, int p, int n);

/// Deletes min(n, length - p + 1) characters at one-based position p;
/// no change when p < 1, p > length or n <= 0.
void deleteAt(Text& text, int p, int n);

/// Inserts `piece` so that its first character stands at one-based position p;
/// p < 1 counts as 1 and p > length + 1 as length + 1.
void insertAt(Text& text, std::string_view piece, int p);

/// A copy without the leading run of characters with byte values 0 to 32;
/// bytes 128 to 255 and everything at the end stay.
Text trimLeft(std::string_view text);

}  // namespace brisel::table
