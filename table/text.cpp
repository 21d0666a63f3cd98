// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brisel::table {

int length(std::string_view text) { return static_cast<int>(text.size()); }

int find(std::string_view text, std::string_view pattern) {
    if (pattern.empty() || text.size() < pattern.size()) return 0;
    const char* const data = text.data();
    const size_t lastOffset = pattern.size() - 1;
    const size_t positions = text.size() - lastOffset;
    const auto matchesAt = [&](size_t at) {
        if (data[at] != pattern.front() || data[at + lastOffset] != pattern.back()) return false;
        // The patterns are short: comparing in place costs less than calling memcmp.
        for (size_t i = 1; i < lastOffset; ++i) {
            if (data[at + i] != pattern[i]) return false;
        }
        return true;
    };
    // The texts are mostly listing lines of under a hundred characters, searched many times
    // each: eight positions at a time are passed over unless one may hold the pattern's first
    // and last characters, which costs less than setting up a library search per line.
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t firsts = ones * static_cast<unsigned char>(pattern.front());
    const std::uint64_t lasts = ones * static_cast<unsigned char>(pattern.back());
    size_t at = 0;
    for (; at + 8 <= positions; at += 8) {
        std::uint64_t first;
        std::uint64_t last;
        std::memcpy(&first, data + at, 8);
        std::memcpy(&last, data + at + lastOffset, 8);
        first ^= firsts;
        last ^= lasts;
        // Nonzero when some position may hold both characters; never zero when one does.
        if (((first - ones) & ~first & (last - ones) & ~last & highs) == 0) continue;
        for (size_t i = at; i < at + 8; ++i) {
            if (matchesAt(i)) return static_cast<int>(i) + 1;
        }
    }
    for (; at < positions; ++at) {
        if (matchesAt(at)) return static_cast<int>(at) + 1;
    }
    return 0;
}

Text substring(std::string_view text, int p, int n) {
    if (p < 1 || p > length(text) || n <= 0) return {};
    return Text(text.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n)));
}

void deleteAt(Text& text, int p, int n) {
    if (p < 1 || p > length(text) || n <= 0) return;
    text.erase(static_cast<size_t>(p - 1), static_cast<size_t>(n));
}

void insertAt(Text& text, std::string_view piece, int p) {
    const int at = std::clamp(p, 1, length(text) + 1);
    text.insert(static_cast<size_t>(at - 1), piece);
}

Text trimLeft(std::string_view text) {
    const auto first = std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 32; });
    return Text(first, text.end());
}

}  // namespace brisel::table
