// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisel::table::detail {

/// Position of the first CR or LF at or after `from`, or the end of `text`. Lines are walked over
/// often and are tens of bytes long: sixteen bytes are tested at a time, in place.
inline size_t breakAtOrAfter(std::string_view text, size_t from) {
    const char* const data = text.data();
    const size_t size = text.size();
    size_t at = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto breaksAt = [&](size_t window) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + window));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
    };
    for (; at + 16 <= size; at += 16) {
        if (const unsigned mask = breaksAt(at); mask != 0) {
            return at + static_cast<size_t>(std::countr_zero(mask));
        }
    }
    if (at < size && size >= 16) {
        // The last sixteen bytes of the text, of which those before `at` do not count.
        const size_t window = size - 16;
        const unsigned mask = breaksAt(window) >> (at - window);
        return mask != 0 ? at + static_cast<size_t>(std::countr_zero(mask)) : size;
    }
#endif
    while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
    return at;
}

/// `breakAtOrAfter` thirty-two bytes at a time where the processor can: for the lines below an
/// estimate line or a marker, which are walked over one by one.
size_t lineBreakAtOrAfter(std::string_view text, size_t from);

/// Position of the last CR or LF before `end` and at or after `floor`, or `npos` when there is
/// none.
size_t lastBreakBefore(std::string_view text, size_t end, size_t floor = 0);

/// The vector instructions that the search for phrases uses: the widest the processor has, or
/// narrower ones, so that each way can be checked on one machine.
enum class Vectors { none, sse2, avx2, avx512 };

/// The widest vectors that this processor has and this build can use.
Vectors widestVectors();

/// A text that the scan looks for, and the two of its characters that a position is tested for
/// before the whole text is compared: rare ones, far apart.
struct Phrase {
    std::string_view text;
    size_t firstTest;
    size_t secondTest;
};

/// Where a vector loop found that a phrase may stand: a group of positions from `at` on, bit k of
/// `mask` for position at + k.
struct PhraseHit {
    size_t at;
    unsigned mask;
};

struct PhraseSearch;

/// The lines of a text that hold any of up to three phrases, found a chunk at a time a little
/// ahead of where they are asked for, so that each part of the text is searched while it is in
/// the cache and only a chunk's lines are held at once. Lines are named by where they start.
/// A phrase is found anywhere in a line, also beyond the part of a long line that is read: the
/// caller tests the line itself.
class LinesHolding {
public:
    static constexpr size_t maxPhrases = 3;

    /// A line and the phrases it holds: bit k for phrase k.
    struct Line {
        size_t start;
        unsigned holds;
    };

    explicit LinesHolding(const std::array<Phrase, maxPhrases>& phrases,
                          Vectors vectors = widestVectors());

    /// Starts over on `text`; the phrases no longer looked for stay so.
    void reset(std::string_view text);
    /// The first line starting at or after `from` that holds one of the phrases, or none.
    /// `from` may go back only to lines that were already passed over.
    const Line* firstFrom(size_t from);
    /// Stops looking for the phrases of the bits in `phrases`: lines holding only those are no
    /// longer filed.
    void stopLookingFor(unsigned phrases) { m_wanted &= ~phrases; }

private:
    static constexpr size_t chunkSize = 4096;

    bool lastLineSearched();
    void searchFurther();
    size_t searchByVectors(size_t at, size_t end, size_t& count);
    void checkPosition(size_t at);
    bool holdsAt(size_t at, std::string_view text) const;
    size_t lineStartAfter(size_t floor, size_t at) const;
    void record(size_t k, size_t at);

    std::array<Phrase, maxPhrases> m_phrases;
    // The vector loop of the widest vectors asked for and at hand, or none.
    size_t (*m_kernel)(const PhraseSearch& search, size_t at, size_t stop, size_t& count);
    size_t m_reach = 0;
    unsigned m_wanted = (1u << maxPhrases) - 1;
    std::string_view m_text;
    size_t m_searched = 0;
    size_t m_lastHit = 0;
    size_t m_lastHitLineStart = 0;
    // Where the end of the last hit's line is looked for next.
    size_t m_breakSearchedFrom = 0;
    std::array<PhraseHit, 64> m_hits;
    // The lines of the chunks searched that were not yet passed over, and the last line found.
    std::vector<Line> m_lines;
    size_t m_next = 0;
    size_t m_lastStart = std::string_view::npos;
};

}  // namespace brisel::table::detail
