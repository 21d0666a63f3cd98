// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace brisel::table {

/// A text of 8-bit characters: one byte is one character, no encoding is applied.
using Text = std::string;

/// Number of characters; 0 for the empty text.
int length(std::string_view text);

/// One-based position of the first occurrence of `pattern`, byte for byte and case-sensitive;
/// 0 when absent, when `pattern` is empty, or when `text` is shorter than `pattern`.
int find(std::string_view text, std::string_view pattern);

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
