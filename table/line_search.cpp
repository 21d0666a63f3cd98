// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "line_list.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace brisel::table::detail {
namespace {

// True when one of the eight bytes at `data` is CR or LF.
bool wordHoldsLineBreak(const char* data) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    const std::uint64_t lf = word ^ (ones * '\n');
    const std::uint64_t cr = word ^ (ones * '\r');
    return ((((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs) != 0;
}

}  // namespace

size_t lastBreakBefore(std::string_view text, size_t end, size_t floor) {
    const char* const data = text.data();
#if defined(__SSE2__)
    if (end >= floor + 16) {
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        for (size_t windowEnd = end;;) {
            // The first sixteen bytes overlap those after them, which held no break.
            const size_t start = windowEnd >= floor + 16 ? windowEnd - 16 : floor;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
            if (mask != 0) return start + 31 - static_cast<size_t>(std::countl_zero(mask));
            if (start == floor) return std::string_view::npos;
            windowEnd = start;
        }
    }
#endif
    size_t at = end;
    while (at >= floor + 8 && !wordHoldsLineBreak(data + at - 8)) at -= 8;
    while (at > floor && !isLineBreak(data[at - 1])) --at;
    return at == floor ? std::string_view::npos : at - 1;
}

LinesHolding::LinesHolding(const std::array<Phrase, maxPhrases>& phrases, Vectors vectors)
    : m_phrases(phrases), m_vectors(std::min(vectors, widestVectors())) {
    for (const Phrase& phrase : m_phrases) m_reach = std::max(m_reach, phrase.text.size() - 1);
}

void LinesHolding::reset(std::string_view text) {
    m_text = text;
    m_searched = 0;
    m_lastHit = 0;
    m_lastHitLineStart = 0;
    m_breakSearchedFrom = 0;
    m_lines.clear();
    m_next = 0;
    m_lastStart = std::string_view::npos;
}

const LinesHolding::Line* LinesHolding::firstFrom(size_t from) {
    while (true) {
        while (m_next < m_lines.size() && m_lines[m_next].start < from) ++m_next;
        // A line is handed out once all of it was searched, so that it shows every phrase it
        // holds.
        const bool searchedAll = m_searched >= m_text.size();
        if (m_next < m_lines.size() &&
            (m_next + 1 < m_lines.size() || searchedAll || lastLineSearched())) {
            return &m_lines[m_next];
        }
        if (searchedAll) return nullptr;
        m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(m_next));
        m_next = 0;
        searchFurther();
    }
}

// True when the search went past the end of the line of the last phrase found.
bool LinesHolding::lastLineSearched() {
    m_breakSearchedFrom = std::max(m_breakSearchedFrom, m_lastHit);
    m_breakSearchedFrom = breakAtOrAfter(m_text.substr(0, m_searched), m_breakSearchedFrom);
    return m_breakSearchedFrom < m_searched;
}

// Looks for the phrases at the positions of the next chunk of the text. A position is compared
// in full only where it holds the two tested characters of one of them.
void LinesHolding::searchFurther() {
    const size_t end = std::min(m_text.size(), m_searched + chunkSize);
    size_t at = m_searched;
    // The vector loops only note where a phrase may stand, so that they call nothing and keep
    // their constants in registers; the notes are gone through afterwards.
    while (true) {
        size_t count = 0;
        const size_t stopped = searchByVectors(at, end, count);
        for (size_t k = 0; k < count; ++k) {
            for (unsigned mask = m_hits[k].mask; mask != 0; mask &= mask - 1) {
                checkPosition(m_hits[k].at + static_cast<size_t>(std::countr_zero(mask)));
            }
        }
        at = stopped;
        if (count < m_hits.size()) break;
    }
    for (; at < end; ++at) checkPosition(at);
    m_searched = end;
}

#if defined(__SSE2__)

namespace {

// The line walk asks for every line: the answer is kept at hand.
const bool hasAvx2 = widestVectors() >= Vectors::avx2;

}  // namespace

Vectors widestVectors() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const Vectors widest =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? Vectors::avx512
        : __builtin_cpu_supports("avx2")                                        ? Vectors::avx2
                                                                                : Vectors::sse2;
    return widest;
#else
    return Vectors::sse2;
#endif
}

// The positions from `at` on in groups of sixteen, while the tested characters of all of them
// lie within the text; gives where it stopped. Each wanted phrase costs two loads and compares
// per group, so the loop is made for each set of wanted phrases.
template <unsigned Wanted>
size_t LinesHolding::searchBySse2(size_t at, size_t end, size_t& count) {
    const char* const data = m_text.data();
    const size_t stop = std::min(end, m_text.size() - std::min(m_text.size(), m_reach));
    size_t firstOffsets[maxPhrases], secondOffsets[maxPhrases];
    __m128i firsts[maxPhrases], seconds[maxPhrases];
    for (size_t k = 0; k < maxPhrases; ++k) {
        firstOffsets[k] = m_phrases[k].firstTest;
        secondOffsets[k] = m_phrases[k].secondTest;
        firsts[k] = _mm_set1_epi8(m_phrases[k].text[firstOffsets[k]]);
        seconds[k] = _mm_set1_epi8(m_phrases[k].text[secondOffsets[k]]);
    }
    Hit* const hits = m_hits.data();
    const size_t capacity = m_hits.size();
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
            found = _mm_or_si128(found, _mm_and_si128(_mm_cmpeq_epi8(first, firsts[k]),
                                                      _mm_cmpeq_epi8(second, seconds[k])));
        }
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0) {
            hits[count++] = {at, mask};
            if (count == capacity) return at + 16;
        }
    }
    return at;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same in groups of thirty-two, on processors that have the wider instructions.
template <unsigned Wanted>
__attribute__((target("avx2"))) size_t LinesHolding::searchByAvx2(size_t at, size_t end,
                                                                  size_t& count) {
    const char* const data = m_text.data();
    const size_t stop = std::min(end, m_text.size() - std::min(m_text.size(), m_reach));
    size_t firstOffsets[maxPhrases], secondOffsets[maxPhrases];
    __m256i firsts[maxPhrases], seconds[maxPhrases];
    for (size_t k = 0; k < maxPhrases; ++k) {
        firstOffsets[k] = m_phrases[k].firstTest;
        secondOffsets[k] = m_phrases[k].secondTest;
        firsts[k] = _mm256_set1_epi8(m_phrases[k].text[firstOffsets[k]]);
        seconds[k] = _mm256_set1_epi8(m_phrases[k].text[secondOffsets[k]]);
    }
    Hit* const hits = m_hits.data();
    const size_t capacity = m_hits.size();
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
            if (count == capacity) return at + 32;
        }
    }
    return at;
}

// The same in groups of sixty-four, each group noted as two of thirty-two.
template <unsigned Wanted>
__attribute__((target("avx512f,avx512bw"))) size_t LinesHolding::searchByAvx512(size_t at,
                                                                                size_t end,
                                                                                size_t& count) {
    const char* const data = m_text.data();
    const size_t stop = std::min(end, m_text.size() - std::min(m_text.size(), m_reach));
    size_t firstOffsets[maxPhrases], secondOffsets[maxPhrases];
    __m512i firsts[maxPhrases], seconds[maxPhrases];
    for (size_t k = 0; k < maxPhrases; ++k) {
        firstOffsets[k] = m_phrases[k].firstTest;
        secondOffsets[k] = m_phrases[k].secondTest;
        firsts[k] = _mm512_set1_epi8(m_phrases[k].text[firstOffsets[k]]);
        seconds[k] = _mm512_set1_epi8(m_phrases[k].text[secondOffsets[k]]);
    }
    Hit* const hits = m_hits.data();
    const size_t capacity = m_hits.size();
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
#else
template <unsigned Wanted>
size_t LinesHolding::searchByAvx2(size_t at, size_t end, size_t& count) {
    return searchBySse2<Wanted>(at, end, count);
}
template <unsigned Wanted>
size_t LinesHolding::searchByAvx512(size_t at, size_t end, size_t& count) {
    return searchBySse2<Wanted>(at, end, count);
}
#endif

template <unsigned Wanted>
size_t LinesHolding::searchBy(size_t at, size_t end, size_t& count) {
    switch (m_vectors) {
        case Vectors::avx512:
            return searchByAvx512<Wanted>(at, end, count);
        case Vectors::avx2:
            return searchByAvx2<Wanted>(at, end, count);
        default:
            return searchBySse2<Wanted>(at, end, count);
    }
}

size_t LinesHolding::searchByVectors(size_t at, size_t end, size_t& count) {
    static_assert(maxPhrases == 3);
    if (m_vectors == Vectors::none) return at;
    switch (m_wanted) {
        case 0:
            return at;
        case 1:
            return searchBy<1>(at, end, count);
        case 2:
            return searchBy<2>(at, end, count);
        case 3:
            return searchBy<3>(at, end, count);
        case 4:
            return searchBy<4>(at, end, count);
        case 5:
            return searchBy<5>(at, end, count);
        case 6:
            return searchBy<6>(at, end, count);
        default:
            return searchBy<7>(at, end, count);
    }
}

#else

Vectors widestVectors() { return Vectors::none; }

size_t LinesHolding::searchByVectors(size_t at, size_t, size_t&) { return at; }

#endif

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

namespace {

__attribute__((target("avx2"))) size_t breakByAvx2(std::string_view text, size_t from) {
    const char* const data = text.data();
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    size_t at = from;
    for (; at + 32 <= text.size(); at += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, lf), _mm256_cmpeq_epi8(bytes, cr))));
        if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
    }
    return breakAtOrAfter(text, at);
}

}  // namespace

size_t lineBreakAtOrAfter(std::string_view text, size_t from) {
    return hasAvx2 ? breakByAvx2(text, from) : breakAtOrAfter(text, from);
}

#else

size_t lineBreakAtOrAfter(std::string_view text, size_t from) { return breakAtOrAfter(text, from); }

#endif

void LinesHolding::checkPosition(size_t at) {
    for (size_t k = 0; k < maxPhrases; ++k) {
        if ((m_wanted & (1u << k)) == 0) continue;
        const std::string_view text = m_phrases[k].text;
        if (m_text[at] == text.front() && holdsAt(at, text)) record(k, at);
    }
}

// True when `text` stands at `at`.
bool LinesHolding::holdsAt(size_t at, std::string_view text) const {
    return at + text.size() <= m_text.size() &&
           std::memcmp(m_text.data() + at, text.data(), text.size()) == 0;
}

// Start of the line holding `at` when it starts after `floor`, else `floor`.
size_t LinesHolding::lineStartAfter(size_t floor, size_t at) const {
    const size_t lineBreak = lastBreakBefore(m_text, at, floor);
    return lineBreak == std::string_view::npos ? floor : lineBreak + 1;
}

// Files the line holding position `at` as holding phrase k.
void LinesHolding::record(size_t k, size_t at) {
    // Looking back from the hit to the previous one finds its line's start, reading each byte of
    // the text at most once.
    size_t start = lineStartAfter(m_lastHit, at);
    if (start == m_lastHit) start = m_lastHitLineStart;
    m_lastHit = at;
    m_lastHitLineStart = start;
    if (start != m_lastStart) {
        m_lines.push_back({start, 0});
        m_lastStart = start;
    }
    // The line filed last may already have been let go; it is still this one.
    if (!m_lines.empty() && m_lines.back().start == start) m_lines.back().holds |= 1u << k;
}

}  // namespace brisel::table::detail
