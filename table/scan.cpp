// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "estimate.h"
#include "splits.h"

namespace brisel::table {
namespace {

// Position of the first CR or LF at or after `from`, or the end of `text`. Eight bytes are
// tested at a time: listing lines are long, and lines are walked over often.
size_t breakAtOrAfter(std::string_view text, size_t from) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const char* const data = text.data();
    const size_t size = text.size();
    size_t at = from;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        const std::uint64_t lf = word ^ (ones * '\n');
        const std::uint64_t cr = word ^ (ones * '\r');
        // Nonzero exactly when one of the eight bytes is LF or CR.
        if ((((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs) break;
    }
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

// The three texts that can make a line matter to the scan.
enum class Holds { marker, seeWord, estimatePhrase };

// The lines that hold the marker, "See " or "opulation estimate is", found in one pass down the
// listing, a little ahead of where they are asked for, so each part of the listing is read while
// it is in the cache. Lines are named by their starts, in listing order.
class CandidateLines {
public:
    explicit CandidateLines(std::string_view text) : m_text(text) {}

    // The first line starting at or after `from` that holds `what`, or npos.
    size_t firstFrom(Holds what, size_t from) {
        Queue& queue = m_queues[static_cast<size_t>(what)];
        while (true) {
            while (queue.next < queue.starts.size() && queue.starts[queue.next] < from) {
                ++queue.next;
            }
            if (queue.next < queue.starts.size()) return queue.starts[queue.next];
            if (m_searched >= m_text.size()) return std::string_view::npos;
            searchFurther();
        }
    }

private:
    struct Queue {
        std::vector<size_t> starts;
        size_t next = 0;
    };

    static constexpr size_t blockSize = 32;
    static constexpr size_t chunkSize = 4096;

    // Looks for the three texts in the next chunk of the listing. A block is looked at closely
    // only where it holds one of the pairs "Se", "Mo" or "ul" (as in "See ", "Model selection
    // criteria." and "opulation estimate is"): the test for the pairs runs on whole blocks,
    // which compilers turn into vector instructions.
    void searchFurther() {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(m_text.data());
        const size_t size = m_text.size();
        const size_t end = std::min(size, m_searched + chunkSize);
        size_t at = m_searched;
        for (; at < end && at + blockSize + 1 <= size; at += blockSize) {
            unsigned char pairs = 0;
            for (size_t i = at; i < at + blockSize; ++i) {
                const unsigned char a = bytes[i];
                const unsigned char b = bytes[i + 1];
                pairs |= static_cast<unsigned char>(((a == 'S') & (b == 'e')) |
                                                    ((a == 'M') & (b == 'o')) |
                                                    ((a == 'u') & (b == 'l')));
            }
            if (pairs != 0) checkPositions(at, at + blockSize);
        }
        if (at < end) {
            checkPositions(at, end);
            at = end;
        }
        m_searched = at;
    }

    void checkPositions(size_t from, size_t to) {
        static constexpr std::string_view estimatePhrase = "opulation estimate is";
        for (size_t i = from; i < to; ++i) {
            const char c = m_text[i];
            if (c == 'S') {
                if (m_text.compare(i, 4, "See ") == 0) record(Holds::seeWord, i);
            } else if (c == 'M') {
                if (m_text.compare(i, modelSelectionMarker.size(), modelSelectionMarker) == 0) {
                    record(Holds::marker, i);
                }
            } else if (c == 'u' && i >= 2) {
                if (m_text.compare(i - 2, estimatePhrase.size(), estimatePhrase) == 0) {
                    record(Holds::estimatePhrase, i - 2);
                }
            }
        }
    }

    // Files the line holding position `at` under `what`, once per line.
    void record(Holds what, size_t at) {
        // Looking back from the hit to the previous one finds its line's start, reading each
        // byte of the listing at most once.
        size_t start = at;
        while (start > m_lastHit && !isLineBreak(m_text[start - 1])) --start;
        if (start == m_lastHit) start = m_lastHitLineStart;
        m_lastHit = at;
        m_lastHitLineStart = start;
        Queue& queue = m_queues[static_cast<size_t>(what)];
        if (queue.starts.empty() || queue.starts.back() != start) queue.starts.push_back(start);
    }

    std::string_view m_text;
    size_t m_searched = 0;
    size_t m_lastHit = 0;
    size_t m_lastHitLineStart = 0;
    std::array<Queue, 3> m_queues;
};

// The scan's state and its two steps, run over the listing's candidate lines only: a line that
// holds neither the marker nor "See " can change nothing, so its pass is skipped. The estimate
// search looks only at lines holding "opulation estimate is", the only ones it can stop at.
class Scan {
public:
    Scan(std::string_view text, LineList& table, LineList& log)
        : m_listing(text), m_table(table), m_log(log), m_candidates(text) {}

    void run() {
        for (size_t from = 0;;) {
            const size_t marker = m_candidates.firstFrom(Holds::marker, from);
            const size_t see = m_candidates.firstFrom(Holds::seeWord, from);
            const size_t start = std::min(marker, see);
            if (start == std::string_view::npos) break;
            from = start + 1;
            const std::string_view line = m_listing.line(start);
            // The marker may lie beyond the part of a long line that is read.
            if (start == marker && find(line, modelSelectionMarker) > 0) {
                const Text criteriaLine = copyModelSelection(start);
                runPass(start, criteriaLine);
            } else if (start == see) {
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
        if (!startsEstimateBlock(currentLine)) return;
        m_label = modelLabel(currentLine);
        const EstimateFields* fields = m_label == m_previousLabel ? nullptr : fieldsFromLine(start);
        if (tableIsEmpty()) m_table.append(headerRow);
        if (fields == nullptr || fields->n.empty()) return;
        m_log.append(m_label + " found");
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
        for (size_t candidate = m_candidates.firstFrom(Holds::estimatePhrase, start);
             candidate != std::string_view::npos;
             candidate = m_candidates.firstFrom(Holds::estimatePhrase, candidate + 1)) {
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
    bool m_tableHasLines = false;
    CandidateLines m_candidates;
    size_t m_cachedStart = std::string_view::npos;
    EstimateFields m_cachedFields;
};

}  // namespace

void scan(std::string_view listing, LineList& table, LineList& log) {
    Scan(listing, table, log).run();
}

}  // namespace brisel::table
