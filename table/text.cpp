// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisel::table {

int length(std::string_view text) { return static_cast<int>(text.size()); }

namespace detail {

int findInLongText(std::string_view text, std::string_view pattern) {
    const char* const data = text.data();
    if (pattern.size() == 1) {
        const void* found = std::memchr(data, pattern.front(), text.size());
        return found == nullptr ? 0 : static_cast<int>(static_cast<const char*>(found) - data) + 1;
    }
    const size_t lastOffset = pattern.size() - 1;
    const size_t positions = text.size() - lastOffset;
    const auto matchesAt = [&](size_t at) {
        return data[at] == pattern.front() && data[at + lastOffset] == pattern.back() &&
               std::memcmp(data + at + 1, pattern.data() + 1, lastOffset - 1) == 0;
    };
    // The texts are mostly listing lines of under a hundred characters, searched many times
    // each: positions are passed over many at a time unless one may hold the pattern's first and
    // last characters, which costs less than setting up a library search per line.
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(pattern.front());
    const __m128i last = _mm_set1_epi8(pattern.back());
    for (size_t at = 0;; at += 16) {
        // The last sixteen positions overlap those before them, which held no match.
        at = std::min(at, positions - 16);
        const __m128i firsts =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), first);
        const __m128i lasts = _mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + lastOffset)), last);
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firsts, lasts)));
             mask != 0; mask &= mask - 1) {
            const size_t candidate = at + static_cast<size_t>(std::countr_zero(mask));
            if (matchesAt(candidate)) return static_cast<int>(candidate) + 1;
        }
        if (at + 16 == positions) return 0;
    }
#else
    // Eight positions at a time.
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
#endif
}

}  // namespace detail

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
