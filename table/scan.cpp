// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "estimate.h"
#include "splits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace brisel::table {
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

// Position of the first CR or LF at or after `from`, or the end of `text`. Eight bytes are
// tested at a time: listing lines are long, and lines are walked over often.
size_t breakAtOrAfter(std::string_view text, size_t from) {
    const char* const data = text.data();
    const size_t size = text.size();
    size_t at = from;
    while (at + 8 <= size && !wordHoldsLineBreak(data + at)) at += 8;
    while (at < size && !isLineBreak(data[at])) ++at;
    return at;
}

// The listing as one block of bytes. A line is named by the offset where it starts; offsets
// compare as line indexes do, and a line starting at or past the end is beyond the line count.
class Listing {
public:
    explicit Listing(std::string_view text) : m_text(text) {}

    // The line starting at `start`, cut as the line list cuts it; empty beyond the last line.
    std::string_view line(size_t start) const {
        if (start >= m_text.size()) return {};
        const std::string_view head = m_text.substr(start, maxLineLength);
        return head.substr(0, breakAtOrAfter(head, 0));
    }

    // Start of the line after the one starting at `start`.
    size_t nextLineStart(size_t start) const { return afterBreak(breakAtOrAfter(m_text, start)); }

    // The lines 0 to N - 1 below the one starting at `start` (line 0 being that line itself),
    // walked over once.
    template <size_t N>
    std::array<std::string_view, N> linesFrom(size_t start) const {
        std::array<std::string_view, N> lines;
        for (std::string_view& line : lines) {
            line = this->line(start);
            if (start < m_text.size()) start = nextLineStart(start);
        }
        return lines;
    }

private:
    size_t afterBreak(size_t end) const {
        if (end >= m_text.size()) return m_text.size();
        if (m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n') {
            return end + 2;
        }
        return end + 1;
    }

    std::string_view m_text;
};

// A text that the scan looks for, and the two of its characters that a position is tested for
// before the whole text is compared: rare ones, far apart.
struct Phrase {
    std::string_view text;
    size_t firstTest;
    size_t secondTest;
};

constexpr Phrase seeWord{"See ", 0, 3};
// The same text as modelSelectionMarker, known when compiling.
constexpr Phrase marker{"Model selection criteria.", 0, 24};
constexpr Phrase estimatePhrase{"opulation estimate is", 1, 20};

// The lines that hold any of N texts, found a chunk at a time a little ahead of where they are
// asked for, so each part of the listing is read while it is in the cache, and only a chunk's
// lines are held at once. Lines are named by their starts, in listing order.
template <size_t N>
class LinesHolding {
public:
    // A line and the texts it holds: bit k for texts[k].
    struct Line {
        size_t start;
        unsigned holds;
    };

    LinesHolding(std::string_view text, std::array<Phrase, N> phrases)
        : m_text(text), m_phrases(phrases) {}

    // The first line starting at or after `from` that holds one of the texts, or none. `from`
    // may go back only to lines that were already passed over.
    const Line* firstFrom(size_t from) {
        while (true) {
            while (m_next < m_lines.size() && m_lines[m_next].start < from) ++m_next;
            // A line is handed out once all of it was searched, so that it shows every text it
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

    // Stops looking for texts[k]: lines holding only it are no longer filed.
    void stopLookingFor(size_t k) { m_wanted &= ~(1u << k); }

private:
    static constexpr size_t chunkSize = 4096;

    // True when the search went past the end of the line of the last text found.
    bool lastLineSearched() {
        m_breakSearchedFrom = std::max(m_breakSearchedFrom, m_lastHit);
        m_breakSearchedFrom = breakAtOrAfter(m_text.substr(0, m_searched), m_breakSearchedFrom);
        return m_breakSearchedFrom < m_searched;
    }

    // Looks for the texts at the positions of the next chunk of the listing. A position is
    // compared in full only where it holds the first and the last character of one of them.
    void searchFurther() {
        const size_t end = std::min(m_text.size(), m_searched + chunkSize);
        size_t reach = 0;
        for (const Phrase& phrase : m_phrases) reach = std::max(reach, phrase.text.size() - 1);
        size_t at = m_searched;
#if defined(__SSE2__)
        // Sixteen positions at a time, as long as the last characters can be read for all of them.
        const char* const data = m_text.data();
        const auto load = [data](size_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        };
        __m128i firsts[N], lasts[N];
        for (size_t k = 0; k < N; ++k) {
            firsts[k] = _mm_set1_epi8(m_phrases[k].text[m_phrases[k].firstTest]);
            lasts[k] = _mm_set1_epi8(m_phrases[k].text[m_phrases[k].secondTest]);
        }
        const unsigned wanted = m_wanted;
        for (; at + 16 <= end && at + 16 + reach <= m_text.size(); at += 16) {
            // The listing is read once, from main memory; the processor's own fetching ahead
            // stops at each 4 KiB page.
            _mm_prefetch(data + at + 2048, _MM_HINT_T0);
            __m128i hits = _mm_setzero_si128();
            for (size_t k = 0; k < N; ++k) {
                if ((wanted & (1u << k)) == 0) continue;
                const Phrase& phrase = m_phrases[k];
                hits = _mm_or_si128(
                    hits, _mm_and_si128(_mm_cmpeq_epi8(load(at + phrase.firstTest), firsts[k]),
                                        _mm_cmpeq_epi8(load(at + phrase.secondTest), lasts[k])));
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

    void checkPosition(size_t at) {
        for (size_t k = 0; k < N; ++k) {
            if ((m_wanted & (1u << k)) == 0) continue;
            const std::string_view text = m_phrases[k].text;
            if (m_text[at] == text.front() && holdsAt(at, text)) record(k, at);
        }
    }

    // True when `text` stands at `at`. The texts are short: comparing in place costs less than
    // calling memcmp.
    bool holdsAt(size_t at, std::string_view text) const {
        if (at + text.size() > m_text.size()) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (m_text[at + i] != text[i]) return false;
        }
        return true;
    }

    // Start of the line holding `at` when it starts after `floor`, else `floor`.
    size_t lineStartAfter(size_t floor, size_t at) const {
        const char* const data = m_text.data();
        size_t start = at;
        // Eight bytes back at a time while none of them is CR or LF.
        while (start >= floor + 8 && !wordHoldsLineBreak(data + start - 8)) start -= 8;
        while (start > floor && !isLineBreak(data[start - 1])) --start;
        return start;
    }

    // Files the line holding position `at` as holding texts[k].
    void record(size_t k, size_t at) {
        // Looking back from the hit to the previous one finds its line's start, reading each
        // byte of the listing at most once.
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

    std::string_view m_text;
    std::array<Phrase, N> m_phrases;
    unsigned m_wanted = (1u << N) - 1;
    size_t m_searched = 0;
    size_t m_lastHit = 0;
    size_t m_lastHitLineStart = 0;
    // Where the end of the last hit's line is looked for next.
    size_t m_breakSearchedFrom = 0;
    // The lines of the chunks searched that were not yet passed over, and the last line found.
    std::vector<Line> m_lines;
    size_t m_next = 0;
    size_t m_lastStart = std::string_view::npos;
};

// The texts of the lines that start a pass, in the order given to their LinesHolding.
constexpr size_t markerIndex = 0;
constexpr size_t seeWordIndex = 1;
constexpr unsigned holdsMarker = 1u << markerIndex;
constexpr unsigned holdsSeeWord = 1u << seeWordIndex;

// The scan's state and its two steps, run over the listing's candidate lines only: a line that
// holds neither the marker nor "See " can change nothing, so its pass is skipped. The estimate
// search looks only at lines holding "opulation estimate is", the only ones it can stop at.
class Scan {
public:
    Scan(std::string_view text, LineList& table, LineList& log)
        : m_listing(text),
          m_table(table),
          m_log(log),
          m_blockLines(text, {marker, seeWord}),
          m_estimateLines(text, {estimatePhrase}) {}

    void run() {
        for (size_t from = 0;;) {
            const auto* candidate = m_blockLines.firstFrom(from);
            if (candidate == nullptr) break;
            const size_t start = candidate->start;
            const unsigned holds = candidate->holds;
            from = start + 1;
            // Once the table has lines and no estimate line lies ahead, a line with "See " but no
            // marker can change nothing.
            if (holds == holdsSeeWord && m_tableHasLines &&
                m_estimateLines.firstFrom(start) == nullptr) {
                // Nor can any line after it: from here on only the marker matters.
                m_blockLines.stopLookingFor(seeWordIndex);
                continue;
            }
            const std::string_view line = m_listing.line(start);
            // The marker may lie beyond the part of a long line that is read.
            if ((holds & holdsMarker) != 0 && find(line, modelSelectionMarker) > 0) {
                const Text criteriaLine = copyModelSelection(start);
                runPass(start, criteriaLine);
            } else if ((holds & holdsSeeWord) != 0) {
                runPass(start, line);
            }
        }
    }

private:
    // Appends the nine lines of a model-selection section; returns the point-split copy of the
    // third line below the marker, which the estimate step of the same pass works on.
    Text copyModelSelection(size_t markerStart) {
        const auto lines = m_listing.linesFrom<8>(markerStart);
        m_table.append(separatorLine);
        m_log.append("Model selection found");
        m_table.append(lines[0]);
        m_table.append(lines[1]);
        Text modelsLine(lines[2]);
        splitAtModels(modelsLine);
        m_table.append(modelsLine);
        Text criteriaLine(lines[3]);
        splitAtPoints(criteriaLine);
        m_table.append(criteriaLine);
        m_table.append(lines[6]);
        m_table.append(lines[7]);
        m_table.append(separatorLine);
        m_table.append(headerRow);
        return criteriaLine;
    }

    void runPass(size_t start, std::string_view currentLine) {
        // Without an estimate line below, no label can give a row, so none is derived: the pass
        // can only start an empty table with the header row.
        if (m_estimateLines.firstFrom(start) == nullptr) {
            if (tableIsEmpty() && startsEstimateBlock(currentLine)) m_table.append(headerRow);
            return;
        }
        if (!startsEstimateBlock(currentLine)) return;
        m_label = modelLabel(currentLine);
        const EstimateFields* fields = m_label == m_previousLabel ? nullptr : fieldsFromLine(start);
        if (tableIsEmpty()) m_table.append(headerRow);
        if (fields == nullptr || fields->n.empty()) return;
        m_logLine.assign(m_label).append(" found");
        m_log.append(m_logLine);
        m_table.append(estimateRow(m_label, *fields));
        std::swap(m_previousLabel, m_label);
    }

    // The table only grows during a scan, so once it holds a line its count need not be asked.
    bool tableIsEmpty() {
        if (!m_tableHasLines) m_tableHasLines = m_table.count() > 0;
        return !m_tableHasLines;
    }

    // The fields of the first estimate line at or below `start`, or none. Passes come in listing
    // order, so the search resumes where the last one ended, and a reused estimate line is cut
    // once.
    const EstimateFields* fieldsFromLine(size_t start) {
        for (const auto* line = m_estimateLines.firstFrom(start); line != nullptr;
             line = m_estimateLines.firstFrom(line->start + 1)) {
            const size_t candidate = line->start;
            if (candidate == m_cachedStart) return &m_cachedFields;
            if (const auto estimateText = estimateLineText(m_listing.line(candidate))) {
                const auto lines = m_listing.linesFrom<5>(candidate);
                m_cachedFields = estimateFields(*estimateText, lines[2], lines[4]);
                m_cachedStart = candidate;
                return &m_cachedFields;
            }
        }
        return nullptr;
    }

    Listing m_listing;
    LineList& m_table;
    LineList& m_log;
    Text m_label;
    Text m_previousLabel;
    // The log line of a model, kept so that its room is reused.
    Text m_logLine;
    bool m_tableHasLines = false;
    // Lines holding the marker or "See ", the only ones whose pass can change anything.
    LinesHolding<2> m_blockLines;
    LinesHolding<1> m_estimateLines;
    size_t m_cachedStart = std::string_view::npos;
    EstimateFields m_cachedFields;
};

}  // namespace

void scan(std::string_view listing, LineList& table, LineList& log) {
    Scan(listing, table, log).run();
}

}  // namespace brisel::table
