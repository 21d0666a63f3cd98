// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "estimate.h"
#include "splits.h"

namespace brisel::table {
namespace {

// The listing as one block of bytes. A line is named by the offset where it starts; offsets
// compare as line indexes do, and a line starting at or past the end is beyond the line count.
class Listing {
public:
    explicit Listing(std::string_view text) : m_text(text) {}

    size_t size() const { return m_text.size(); }

    // The line starting at `start`, cut as the line list cuts it; empty beyond the last line.
    std::string_view line(size_t start) const {
        if (start >= m_text.size()) return {};
        const size_t limit = std::min(m_text.size() - start, size_t{maxLineLength});
        const std::string_view head = m_text.substr(start, limit);
        return head.substr(0, breakIn(head));
    }

    // Start of the line `k` lines below the one starting at `start`.
    size_t lineBelow(size_t start, int k) const {
        for (; k > 0 && start < m_text.size(); --k) start = nextLineStart(start);
        return start;
    }

    // Starts of the lines that hold `needle` anywhere, in listing order. `anchor` is the index
    // of a character of `needle` that is rare in listings, which the search looks for first.
    std::vector<size_t> linesHolding(std::string_view needle, size_t anchor) const {
        std::vector<size_t> starts;
        size_t from = 0;
        while (true) {
            const size_t hit = findFrom(needle, anchor, from);
            if (hit == std::string_view::npos) break;
            size_t start = hit;
            while (start > from && !isLineBreak(m_text[start - 1])) --start;
            starts.push_back(start);
            from = nextLineStart(hit);
        }
        return starts;
    }

private:
    static size_t breakIn(std::string_view text) {
        const auto at =
            std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
        return static_cast<size_t>(at - text.begin());
    }

    size_t nextLineStart(size_t pos) const {
        const size_t end = pos + breakIn(m_text.substr(pos));
        if (end >= m_text.size()) return m_text.size();
        if (m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n') {
            return end + 2;
        }
        return end + 1;
    }

    size_t findFrom(std::string_view needle, size_t anchor, size_t from) const {
        const char* const data = m_text.data();
        const size_t size = m_text.size();
        size_t at = from + anchor;
        while (at + (needle.size() - anchor) <= size) {
            const void* hit = std::memchr(data + at, needle[anchor], size - at);
            if (hit == nullptr) break;
            at = static_cast<size_t>(static_cast<const char*>(hit) - data);
            if (at + (needle.size() - anchor) > size) break;
            if (std::memcmp(data + at - anchor, needle.data(), needle.size()) == 0) {
                return at - anchor;
            }
            ++at;
        }
        return std::string_view::npos;
    }

    std::string_view m_text;
};

// The lines of `candidates` whose cut text passes `test`.
template <typename Test>
std::vector<size_t> linesPassing(const Listing& listing, std::vector<size_t> candidates,
                                 Test test) {
    std::erase_if(candidates, [&](size_t start) { return !test(listing.line(start)); });
    return candidates;
}

// The scan's state and its two steps, run over the listing's candidate lines only: a line that
// holds neither the marker nor "See " can change nothing, so its pass is skipped.
class Scan {
public:
    Scan(std::string_view text, LineList& table, LineList& log)
        : m_listing(text), m_table(table), m_log(log) {}

    void run() {
        const auto markers = linesPassing(m_listing, m_listing.linesHolding(modelSelectionMarker, 0),
                                          [](std::string_view line) {
                                              return find(line, modelSelectionMarker) > 0;
                                          });
        const auto seeLines = m_listing.linesHolding("See ", 0);
        m_estimateLines = linesPassing(m_listing, m_listing.linesHolding("opulation estimate is", 1),
                                       [](std::string_view line) {
                                           return estimateLineText(line).has_value();
                                       });

        auto marker = markers.begin();
        auto see = seeLines.begin();
        while (marker != markers.end() || see != seeLines.end()) {
            const bool isMarker = see == seeLines.end() ||
                                  (marker != markers.end() && *marker <= *see);
            const size_t start = isMarker ? *marker : *see;
            if (isMarker) {
                runPass(start, copyModelSelection(start));
                ++marker;
                if (see != seeLines.end() && *see == start) ++see;
            } else {
                runPass(start, m_listing.line(start));
                ++see;
            }
        }
    }

private:
    // Appends the nine lines of a model-selection section; returns the point-split copy of the
    // third line below the marker, which the estimate step of the same pass works on.
    Text copyModelSelection(size_t markerStart) {
        auto below = [&](int k) { return Text(m_listing.line(m_listing.lineBelow(markerStart, k))); };
        m_table.append(separatorLine);
        m_log.append("Model selection found");
        m_table.append(m_listing.line(markerStart));
        m_table.append(below(1));
        Text modelsLine = below(2);
        splitAtModels(modelsLine);
        m_table.append(modelsLine);
        Text criteriaLine = below(3);
        splitAtPoints(criteriaLine);
        m_table.append(criteriaLine);
        m_table.append(below(6));
        m_table.append(below(7));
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
        while (m_nextEstimate < m_estimateLines.size() && m_estimateLines[m_nextEstimate] < start) {
            ++m_nextEstimate;
        }
        if (m_nextEstimate == m_estimateLines.size()) return nullptr;
        const size_t estimateStart = m_estimateLines[m_nextEstimate];
        if (m_cachedStart != estimateStart) {
            m_cachedFields = estimateFields(*estimateLineText(m_listing.line(estimateStart)),
                                            m_listing.line(m_listing.lineBelow(estimateStart, 2)),
                                            m_listing.line(m_listing.lineBelow(estimateStart, 4)));
            m_cachedStart = estimateStart;
        }
        return &m_cachedFields;
    }

    Listing m_listing;
    LineList& m_table;
    LineList& m_log;
    Text m_label;
    Text m_previousLabel;
    bool m_tableHasLines = false;
    std::vector<size_t> m_estimateLines;
    size_t m_nextEstimate = 0;
    size_t m_cachedStart = std::string_view::npos;
    EstimateFields m_cachedFields;
};

}  // namespace

void scan(std::string_view listing, LineList& table, LineList& log) {
    Scan(listing, table, log).run();
}

}  // namespace brisel::table
