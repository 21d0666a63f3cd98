// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "line_list.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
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

// Eight bytes are tested at a time: listing lines are long, and lines are walked over often.
size_t breakAtOrAfter(std::string_view text, size_t from) {
    const char* const data = text.data();
    const size_t size = text.size();
    size_t at = from;
    while (at + 8 <= size && !wordHoldsLineBreak(data + at)) at += 8;
    while (at < size && !isLineBreak(data[at])) ++at;
    return at;
}

size_t lastBreakBefore(std::string_view text, size_t end, size_t floor) {
    const char* const data = text.data();
    size_t at = end;
    while (at >= floor + 8 && !wordHoldsLineBreak(data + at - 8)) at -= 8;
    while (at > floor && !isLineBreak(data[at - 1])) --at;
    return at == floor ? std::string_view::npos : at - 1;
}

LinesHolding::LinesHolding(const std::array<Phrase, maxPhrases>& phrases) : m_phrases(phrases) {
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
#if defined(__SSE2__)
    // Sixteen positions at a time, as long as the tested characters can be read for all of them.
    const char* const data = m_text.data();
    const auto load = [data](size_t offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
    };
    __m128i firsts[maxPhrases], seconds[maxPhrases];
    for (size_t k = 0; k < maxPhrases; ++k) {
        firsts[k] = _mm_set1_epi8(m_phrases[k].text[m_phrases[k].firstTest]);
        seconds[k] = _mm_set1_epi8(m_phrases[k].text[m_phrases[k].secondTest]);
    }
    const unsigned wanted = m_wanted;
    for (; at + 16 <= end && at + 16 + m_reach <= m_text.size(); at += 16) {
        // A listing in memory is read once, from main memory; the processor's own fetching
        // ahead stops at each 4 KiB page.
        _mm_prefetch(data + at + 2048, _MM_HINT_T0);
        __m128i hits = _mm_setzero_si128();
        for (size_t k = 0; k < maxPhrases; ++k) {
            if ((wanted & (1u << k)) == 0) continue;
            const Phrase& phrase = m_phrases[k];
            hits = _mm_or_si128(
                hits, _mm_and_si128(_mm_cmpeq_epi8(load(at + phrase.firstTest), firsts[k]),
                                    _mm_cmpeq_epi8(load(at + phrase.secondTest), seconds[k])));
        }
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
             mask &= mask - 1) {
            checkPosition(at + static_cast<size_t>(std::countr_zero(mask)));
        }
    }
#endif
    for (; at < end; ++at) checkPosition(at);
    m_searched = end;
}

void LinesHolding::checkPosition(size_t at) {
    for (size_t k = 0; k < maxPhrases; ++k) {
        if ((m_wanted & (1u << k)) == 0) continue;
        const std::string_view text = m_phrases[k].text;
        if (m_text[at] == text.front() && holdsAt(at, text)) record(k, at);
    }
}

// True when `text` stands at `at`. The phrases are short: comparing in place costs less than
// calling memcmp.
bool LinesHolding::holdsAt(size_t at, std::string_view text) const {
    if (at + text.size() > m_text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (m_text[at + i] != text[i]) return false;
    }
    return true;
}

// Start of the line holding `at` when it starts after `floor`, else `floor`.
size_t LinesHolding::lineStartAfter(size_t floor, size_t at) const {
    const char* const data = m_text.data();
    size_t start = at;
    // Eight bytes back at a time while none of them is CR or LF.
    while (start >= floor + 8 && !wordHoldsLineBreak(data + start - 8)) start -= 8;
    while (start > floor && !isLineBreak(data[start - 1])) --start;
    return start;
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
