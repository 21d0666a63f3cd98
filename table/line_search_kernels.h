// SPDX-License-Identifier: GPL-3.0-or-later
// The vector loops of the search for phrases, one file for each width of vectors
// (line_search_sse2.cpp, line_search_avx2.cpp, line_search_avx512.cpp), beside the portable search
// in line_search.cpp, which picks one of them once, for the widest vectors the processor has.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "line_search.h"

// The loops wider than SSE2 are compiled for their instructions function by function, which
// GCC and clang do on x86; elsewhere the SSE2 loop stands in for them.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BRISEL_LINE_SEARCH_AVX 1
#endif

namespace brisel::table::detail {

/// What a vector loop searches: the text, the phrases and which of them are wanted, and where it
/// notes the groups of positions at which one may stand.
struct PhraseSearch {
    const char* data;
    const std::array<Phrase, LinesHolding::maxPhrases>& phrases;
    unsigned wanted;
    PhraseHit* hits;
    size_t capacity;
};

/// Notes in `search.hits`, from `count` on, the groups of positions from `at` on where a wanted
/// phrase may stand, while a whole group lies before `stop`, the end of the positions whose
/// tested characters lie within the text. Gives where it stopped: before `stop`, or sooner when
/// the notes are full.
using PhraseKernel = size_t (*)(const PhraseSearch& search, size_t at, size_t stop, size_t& count);

size_t searchBySse2(const PhraseSearch& search, size_t at, size_t stop, size_t& count);
#if defined(BRISEL_LINE_SEARCH_AVX)
size_t searchByAvx2(const PhraseSearch& search, size_t at, size_t stop, size_t& count);
size_t searchByAvx512(const PhraseSearch& search, size_t at, size_t stop, size_t& count);
/// `breakAtOrAfter` thirty-two bytes at a time; only on a processor with AVX2.
size_t lineBreakByAvx2(std::string_view text, size_t from);
#endif

/// `loop(std::integral_constant<unsigned, W>{})` for the set W of wanted phrases (not empty):
/// each wanted phrase costs two loads and compares per group, so each set gets a loop of its own.
template <typename Loop>
size_t forWantedPhrases(unsigned wanted, Loop&& loop) {
    static_assert(LinesHolding::maxPhrases == 3);
    switch (wanted) {
        case 1:
            return loop(std::integral_constant<unsigned, 1>{});
        case 2:
            return loop(std::integral_constant<unsigned, 2>{});
        case 3:
            return loop(std::integral_constant<unsigned, 3>{});
        case 4:
            return loop(std::integral_constant<unsigned, 4>{});
        case 5:
            return loop(std::integral_constant<unsigned, 5>{});
        case 6:
            return loop(std::integral_constant<unsigned, 6>{});
        default:
            return loop(std::integral_constant<unsigned, 7>{});
    }
}

}  // namespace brisel::table::detail
