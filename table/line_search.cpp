// SPDX-License-Identifier: GPL-3.0-or-later
// The search for line breaks and for the lines that hold the scan's phrases: the portable part,
// which hands the positions to the vector loop of the widest vectors the processor has
// (line_search_kernels.h) and looks at the places it notes.
#include "line_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "line_list.h"
#include "line_search_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

// The vector loop for `vectors`, or none.
PhraseKernel kernelFor([[maybe_unused]] Vectors vectors) {
#if defined(BRISEL_LINE_SEARCH_AVX)
    if (vectors == Vectors::avx512) return searchByAvx512;
    if (vectors == Vectors::avx2) return searchByAvx2;
#endif
#if defined(__SSE2__)
    if (vectors != Vectors::none) return searchBySse2;
#endif
    return nullptr;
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
    : m_phrases(phrases), m_kernel(kernelFor(std::min(vectors, widestVectors()))) {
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

size_t LinesHolding::searchByVectors(size_t at, size_t end, size_t& count) {
    if (m_kernel == nullptr || m_wanted == 0) return at;
    // The positions whose tested characters all lie within the text.
    const size_t stop = std::min(end, m_text.size() - std::min(m_text.size(), m_reach));
    return m_kernel({m_text.data(), m_phrases, m_wanted, m_hits.data(), m_hits.size()}, at, stop,
                    count);
}

#if defined(BRISEL_LINE_SEARCH_AVX)

namespace {

// The line walk asks for every line: the answer is kept at hand.
const bool hasAvx2 = widestVectors() >= Vectors::avx2;

}  // namespace

size_t lineBreakAtOrAfter(std::string_view text, size_t from) {
    return hasAvx2 ? lineBreakByAvx2(text, from) : breakAtOrAfter(text, from);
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
