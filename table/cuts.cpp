// SPDX-License-Identifier: GPL-3.0-or-later
#include "cuts.h"

#include <algorithm>

#include "estimate.h"
#include "line_list.h"
#include "line_search.h"

namespace brisel::table {
namespace {

constexpr size_t none = std::string_view::npos;

// The lines of a window, each known only where all of it lies within the window.
class WindowLines {
public:
    WindowLines(std::string_view window, bool startsListing)
        : m_window(window), m_startsListing(startsListing) {}

    std::string_view text(size_t start, size_t end) const {
        return m_window.substr(start, end - start);
    }
    // Where the line starting at `start` ends (its break), or none when the window ends first.
    size_t endOf(size_t start) const {
        const size_t end = detail::breakAtOrAfter(m_window, start);
        return end < m_window.size() ? end : none;
    }
    // Where the line after the one ending at `end` starts, or none when the window ends first.
    size_t nextAfter(size_t end) const {
        if (end + 1 == m_window.size()) return none;
        const size_t next = m_window[end] == '\r' && m_window[end + 1] == '\n' ? end + 2 : end + 1;
        return next < m_window.size() ? next : none;
    }
    // Where the line holding position `at` starts, or none when it may start before the window.
    size_t startOf(size_t at) const {
        const size_t lineBreak = detail::lastBreakBefore(m_window, at);
        if (lineBreak != none) return lineBreak + 1;
        return m_startsListing ? 0 : none;
    }
    // Where the line above the one starting at `start` ends (its break).
    static size_t endAbove(std::string_view window, size_t start) {
        const size_t end = start - 1;
        return window[end] == '\n' && end > 0 && window[end - 1] == '\r' ? end - 1 : end;
    }

    std::string_view window() const { return m_window; }
    bool startsListing() const { return m_startsListing; }

private:
    std::string_view m_window;
    bool m_startsListing;
};

bool isShort(std::string_view line) { return line.size() < static_cast<size_t>(maxLineLength); }

bool holdsMarker(std::string_view line) { return find(line, modelSelectionMarker) > 0; }

// Neither a block nor a section starts on it, nor does it fall among a section's copied lines.
bool startsNothing(std::string_view line) {
    return isShort(line) && !holdsMarker(line) && find(line, "See ") == 0;
}

// M(t+1) of the last statement of it on a line above `end`, as the scan reads it there: empty when
// there is none, nothing when one may stand above the window.
std::optional<Text> animalsCapturedAbove(const WindowLines& lines, size_t end) {
    const std::string_view window = lines.window();
    while (true) {
        const size_t at = window.substr(0, end).rfind(animalsCapturedStatement);
        if (at == none) return lines.startsListing() ? std::optional<Text>(Text()) : std::nullopt;
        const size_t start = lines.startOf(at);
        if (start == none) return std::nullopt;
        const size_t lineEnd = detail::breakAtOrAfter(window, start);
        const std::string_view line =
            window.substr(start, std::min(lineEnd - start, static_cast<size_t>(maxLineLength)));
        if (const auto number = animalsCapturedText(line)) return Text(*number);
        end = start;
    }
}

// The cut below the estimate line [start, end), if there is one there.
std::optional<Cut> cutBelow(const WindowLines& lines, size_t start, size_t end, bool withRowFacts) {
    const std::string_view estimateLine = lines.text(start, end);
    if (!startsNothing(estimateLine)) return std::nullopt;
    const auto estimateText = estimateLineText(estimateLine);
    if (!estimateText || estimateValues(*estimateText).n.empty()) return std::nullopt;

    // The interval lines two and four below, and the lines between, belong to the same rows.
    size_t next = lines.nextAfter(end);
    std::string_view lineAbove;
    for (int below = 1; below <= 4; ++below) {
        if (next == none) return std::nullopt;
        const size_t lineEnd = lines.endOf(next);
        if (lineEnd == none) return std::nullopt;
        lineAbove = lines.text(next, lineEnd);
        if (!startsNothing(lineAbove)) return std::nullopt;
        next = lines.nextAfter(lineEnd);
    }
    if (next == none) return std::nullopt;
    std::optional<Text> animalsCaptured;
    if (withRowFacts) {
        animalsCaptured = animalsCapturedAbove(lines, next);
        if (!animalsCaptured) return std::nullopt;
    }

    // Up to the last "See " line above: no marker (the two lines just above the estimate line are
    // among the seven that a marker above them would copy) and no other estimate line.
    size_t lineStart = start;
    for (int above = 1;; ++above) {
        if (lineStart == 0) return std::nullopt;
        const size_t lineEnd = WindowLines::endAbove(lines.window(), lineStart);
        lineStart = lines.startOf(lineEnd);
        if (lineStart == none || start - lineStart > cutLookBack) return std::nullopt;
        const std::string_view line = lines.text(lineStart, lineEnd);
        if (!isShort(line) || holdsMarker(line) || estimateLineText(line)) return std::nullopt;
        if (find(line, "See ") == 0) continue;
        if (above < 3 || !startsEstimateBlock(line)) return std::nullopt;
        return Cut{next, modelLabel(line), Text(lineAbove), animalsCaptured.value_or(Text())};
    }
}

}  // namespace

std::optional<Cut> findCut(std::string_view window, size_t from, size_t until, bool startsListing,
                           bool withRowFacts) {
    const WindowLines lines(window, startsListing);
    constexpr std::string_view phrase = "opulation estimate is";
    size_t searchFrom = from;
    while (searchFrom < window.size()) {
        const int found = find(window.substr(searchFrom), phrase);
        if (found == 0) return std::nullopt;
        const size_t at = searchFrom + static_cast<size_t>(found - 1);
        const size_t end = lines.endOf(at);
        if (end == none) return std::nullopt;
        const size_t start = lines.startOf(at);
        if (start != none && start >= until) return std::nullopt;
        if (start != none && start >= from) {
            if (auto cut = cutBelow(lines, start, end, withRowFacts)) return cut;
        }
        searchFrom = end;
    }
    return std::nullopt;
}

}  // namespace brisel::table
