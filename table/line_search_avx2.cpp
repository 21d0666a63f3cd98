// SPDX-License-Identifier: GPL-3.0-or-later
// The search for phrases, and for line breaks, thirty-two positions at a time, with AVX2: these
// functions alone are compiled for it, and run only on a processor that has it.
#include "line_search_kernels.h"

#if defined(BRISEL_LINE_SEARCH_AVX)
#include <immintrin.h>

#include <bit>

namespace brisel::table::detail {
namespace {

// Sieves text for positions where a wanted phrase may stand, and finds line breaks, 32 bytes at a
// step. The set of wanted phrases becomes a template argument, and the loop compares two chosen
// characters of each such phrase at 32 neighbouring positions at once. A hit is only a candidate:
// its mask merges the phrases, so it does not tell which one matched. The returned position is
// where the search has to go on.
template <unsigned Wanted>
__attribute__((target("avx2"))) size_t searchGroupsOf32(const PhraseSearch& search, size_t at,
                                                        size_t stop, size_t& count) {
    constexpr size_t maxPhrases = LinesHolding::maxPhrases;
    const char* const data = search.data;
    size_t firstOffsets[maxPhrases], secondOffsets[maxPhrases];
    __m256i firsts[maxPhrases], seconds[maxPhrases];
    for (size_t k = 0; k < maxPhrases; ++k) {
        const Phrase& phrase = search.phrases[k];
        firstOffsets[k] = phrase.firstTest;
        secondOffsets[k] = phrase.secondTest;
        firsts[k] = _mm256_set1_epi8(phrase.text[firstOffsets[k]]);
        seconds[k] = _mm256_set1_epi8(phrase.text[secondOffsets[k]]);
    }
    PhraseHit* const hits = search.hits;
    const size_t capacity = search.capacity;
    // With at 0 and stop 100, the groups at 0, 32 and 64 are tested and 96 is returned; the last
    // four positions stay untested.
    for (; at + 32 <= stop; at += 32) {
        _mm_prefetch(data + at + 2048, _MM_HINT_T0);
        __m256i found = _mm256_setzero_si256();
        for (size_t k = 0; k < maxPhrases; ++k) {
            if ((Wanted & (1u << k)) == 0) continue;
            const __m256i first =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + firstOffsets[k]));
            const __m256i second =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + secondOffsets[k]));
            found = _mm256_or_si256(found, _mm256_and_si256(_mm256_cmpeq_epi8(first, firsts[k]),
                                                            _mm256_cmpeq_epi8(second, seconds[k])));
        }
        if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(found)); mask != 0) {
            hits[count++] = {at, mask};
            // The note is written before this check, so count must be below capacity on entry. The
            // group just noted is finished, hence at + 32.
            if (count == capacity) return at + 32;
        }
    }
    return at;
}

}  // namespace

size_t searchByAvx2(const PhraseSearch& search, size_t at, size_t stop, size_t& count) {
    return forWantedPhrases(search.wanted, [&](auto wanted) {
        return searchGroupsOf32<wanted()>(search, at, stop, count);
    });
}

__attribute__((target("avx2"))) size_t lineBreakByAvx2(std::string_view text, size_t from) {
    const char* const data = text.data();
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    size_t at = from;
    for (; at + 32 <= text.size(); at += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, lf), _mm256_cmpeq_epi8(bytes, cr))));
        // Bit i stands for byte at + i, so the lowest set bit is the earliest break: CR LF at
        // bytes 3 and 4 gives mask 0x18 and the position of the CR.
        if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
    }
    return breakAtOrAfter(text, at);
}

}  // namespace brisel::table::detail

#endif
