// SPDX-License-Identifier: GPL-3.0-or-later
// The search for phrases sixty-four positions at a time, with AVX-512 (F and BW): these
// functions alone are compiled for it, and run only on a processor that has it.
#include "line_search_kernels.h"

#if defined(BRISEL_LINE_SEARCH_AVX)
#include <immintrin.h>

namespace brisel::table::detail {
namespace {

// Each group is noted as two of thirty-two.
template <unsigned Wanted>
__attribute__((target("avx512f,avx512bw"))) size_t searchGroupsOf64(const PhraseSearch& search,
                                                                    size_t at, size_t stop,
                                                                    size_t& count) {
    constexpr size_t maxPhrases = LinesHolding::maxPhrases;
    const char* const data = search.data;
    size_t firstOffsets[maxPhrases], secondOffsets[maxPhrases];
    __m512i firsts[maxPhrases], seconds[maxPhrases];
    for (size_t k = 0; k < maxPhrases; ++k) {
        const Phrase& phrase = search.phrases[k];
        firstOffsets[k] = phrase.firstTest;
        secondOffsets[k] = phrase.secondTest;
        firsts[k] = _mm512_set1_epi8(phrase.text[firstOffsets[k]]);
        seconds[k] = _mm512_set1_epi8(phrase.text[secondOffsets[k]]);
    }
    PhraseHit* const hits = search.hits;
    const size_t capacity = search.capacity;
    for (; at + 64 <= stop; at += 64) {
        _mm_prefetch(data + at + 2048, _MM_HINT_T0);
        __mmask64 found = 0;
        for (size_t k = 0; k < maxPhrases; ++k) {
            if ((Wanted & (1u << k)) == 0) continue;
            const __m512i first = _mm512_loadu_si512(data + at + firstOffsets[k]);
            const __m512i second = _mm512_loadu_si512(data + at + secondOffsets[k]);
            found |= _mm512_cmpeq_epi8_mask(first, firsts[k]) &
                     _mm512_cmpeq_epi8_mask(second, seconds[k]);
        }
        if (found == 0) continue;
        if (const auto low = static_cast<unsigned>(found); low != 0) {
            hits[count++] = {at, low};
            // The upper half is looked at again in the next round.
            if (count == capacity) return at + 32;
        }
        if (const auto high = static_cast<unsigned>(found >> 32); high != 0) {
            hits[count++] = {at + 32, high};
            if (count == capacity) return at + 64;
        }
    }
    return at;
}

}  // namespace

size_t searchByAvx512(const PhraseSearch& search, size_t at, size_t stop, size_t& count) {
    return forWantedPhrases(search.wanted, [&](auto wanted) {
        return searchGroupsOf64<wanted()>(search, at, stop, count);
    });
}

}  // namespace brisel::table::detail

#endif
