// SPDX-License-Identifier: GPL-3.0-or-later
// The search for phrases sixteen positions at a time, with SSE2, which every x86-64 processor
// has.
#include "line_search_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace brisel::table::detail {
namespace {

// Marks the positions where two characters of a wanted phrase both fit, sixteen at a time, and
// notes each group that has one. The set of wanted phrases is fixed at compile time, so the test
// for it costs nothing inside the loop. Notes are added from count on, and the search stops early
// once they reach capacity.
template <unsigned Wanted>
size_t searchGroupsOf16(const PhraseSearch& search, size_t at, size_t stop, size_t& count) {
    constexpr size_t maxPhrases = LinesHolding::maxPhrases;
    const char* const data = search.data;
    size_t firstOffsets[maxPhrases], secondOffsets[maxPhrases];
    __m128i firsts[maxPhrases], seconds[maxPhrases];
    for (size_t k = 0; k < maxPhrases; ++k) {
        const Phrase& phrase = search.phrases[k];
        firstOffsets[k] = phrase.firstTest;
        secondOffsets[k] = phrase.secondTest;
        firsts[k] = _mm_set1_epi8(phrase.text[firstOffsets[k]]);
        seconds[k] = _mm_set1_epi8(phrase.text[secondOffsets[k]]);
    }
    PhraseHit* const hits = search.hits;
    const size_t capacity = search.capacity;
    for (; at + 16 <= stop; at += 16) {
        // A listing in memory is read once, from main memory; the processor's own fetching
        // ahead stops at each 4 KiB page.
        _mm_prefetch(data + at + 2048, _MM_HINT_T0);
        __m128i found = _mm_setzero_si128();
        for (size_t k = 0; k < maxPhrases; ++k) {
            if ((Wanted & (1u << k)) == 0) continue;
            const __m128i first =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + firstOffsets[k]));
            const __m128i second =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + secondOffsets[k]));
            // Both characters must fit at the same start. With offsets 0 and 3, byte 5 of the two
            // loads is text at + 5 and at + 8, which together speak for a phrase starting at at +
            // 5.
            found = _mm_or_si128(found, _mm_and_si128(_mm_cmpeq_epi8(first, firsts[k]),
                                                      _mm_cmpeq_epi8(second, seconds[k])));
        }
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0) {
            // Only the low sixteen bits of the mask can be set here. Groups without a candidate
            // leave no note.
            hits[count++] = {at, mask};
            if (count == capacity) return at + 16;
        }
    }
    // Fewer than sixteen positions remain before stop: from 0 with stop 40 this gives 32.
    return at;
}

}  // namespace

size_t searchBySse2(const PhraseSearch& search, size_t at, size_t stop, size_t& count) {
    return forWantedPhrases(search.wanted, [&](auto wanted) {
        return searchGroupsOf16<wanted()>(search, at, stop, count);
    });
}

}  // namespace brisel::table::detail

#endif
