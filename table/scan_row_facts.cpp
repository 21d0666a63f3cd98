// SPDX-License-Identifier: GPL-3.0-or-later
// What the scan finds out for the row facts, only when they are asked for: the model-selection
// section's appropriate model, the line above a line, the statements of M(t+1) and each block's
// model.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "estimate.h"
#include "line_search.h"
#include "scan_core.h"

namespace brisel::table {

// Starts the search for the appropriate line of the section `section`, whose marker line starts
// at `at` in m_text; the search of the section before ends there.
void ScanCore::startAppropriateSearch(uint64_t section, size_t at) {
    if (m_seekingAppropriate) seekAppropriate(at);
    m_sections[section].appropriate.clear();
    m_appropriateSection = section;
    m_appropriateFrom = at;
    m_seekingAppropriate = true;
}

// Looks for the appropriate line of the section searched for in m_text up to `until`; the
// first one found names the section's appropriate model and ends the search.
void ScanCore::seekAppropriate(size_t until) {
    while (m_appropriateFrom < until) {
        const size_t found = m_text.substr(0, until).find(appropriatePhrase, m_appropriateFrom);
        if (found == std::string_view::npos) {
            m_appropriateFrom = until;
            return;
        }
        const size_t before =
            found == 0 ? std::string_view::npos : detail::lastBreakBefore(m_text, found);
        const size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
        const size_t lineEnd = detail::breakAtOrAfter(m_text, lineStart);
        const std::string_view line = m_text.substr(
            lineStart, std::min(lineEnd - lineStart, static_cast<size_t>(maxLineLength)));
        m_appropriateFrom = std::max(lineEnd, found + 1);
        // Words beyond the part of a long line that is read do not count.
        if (found + appropriatePhrase.size() > lineStart + line.size()) continue;
        const std::string_view model =
            firstModelName(line.substr(found - lineStart + appropriatePhrase.size()));
        // The section may have been written already: then its rows are the ones being written.
        if (m_appropriateSection >= m_sections.frontId() &&
            m_appropriateSection < m_sections.endId()) {
            m_sections[m_appropriateSection].appropriate.assign(model);
        } else {
            m_rowAppropriate.assign(model);
        }
        m_seekingAppropriate = false;
        return;
    }
}

// The line above the one that starts at `at` in m_text, cut as lines are read; for the first
// line, the last line of the lines scanned before.
std::string_view ScanCore::lineAbove(size_t at) const {
    if (at == 0) return m_lastLine;
    // The break that ends the line above: CR LF is one break.
    size_t end = at - 1;
    if (m_text[end] == '\n' && end > 0 && m_text[end - 1] == '\r') --end;
    const size_t before = end == 0 ? std::string_view::npos : detail::lastBreakBefore(m_text, end);
    const size_t start = before == std::string_view::npos ? 0 : before + 1;
    return m_text.substr(start, std::min(end - start, static_cast<size_t>(maxLineLength)));
}

// Finds the statements of M(t+1) in m_text, each where its line is read.
void ScanCore::findStatements() {
    m_statements.clear();
    m_nextStatement = 0;
    size_t from = 0;
    while (from < m_text.size()) {
        const int found = find(m_text.substr(from), animalsCapturedStatement);
        if (found == 0) break;
        const size_t at = from + static_cast<size_t>(found - 1);
        const size_t before =
            at == 0 ? std::string_view::npos : detail::lastBreakBefore(m_text, at);
        const size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
        // The line as it is read; lineAt is left to the hot paths, which want it inlined.
        const size_t lineEnd = detail::breakAtOrAfter(m_text, lineStart);
        const std::string_view line = m_text.substr(
            lineStart, std::min(lineEnd - lineStart, static_cast<size_t>(maxLineLength)));
        // A statement beyond the part of a long line that is read does not count.
        if (const auto number = animalsCapturedText(line)) {
            m_statements.push_back({lineStart, *number});
        }
        from = std::max(lineEnd, at + 1);
    }
}

// The number of the last statement on a line that starts before `at`, which goes forward.
std::string_view ScanCore::animalsCapturedBefore(size_t at) {
    while (m_nextStatement < m_statements.size() && m_statements[m_nextStatement].lineStart < at) {
        m_animalsCaptured.assign(m_statements[m_nextStatement].number);
        ++m_nextStatement;
    }
    return m_animalsCaptured;
}

// Keeps the model of the block whose label was just kept at `labelBegin` in m_labels.
void ScanCore::keepBlockModel(size_t labelBegin, std::string_view line, size_t at) {
    const std::string_view label =
        std::string_view(m_labels).substr(labelBegin, m_labels.size() - 1 - labelBegin);
    BlockModel& kept = m_blockModels[m_blockModels.push()];
    kept.labelBegin = m_labelsBase + labelBegin;
    kept.model.assign(modelOfRow(line, lineAbove(at), label));
}

// The model kept for the label at `labelBegin`; the models of labels before it are let go.
std::string_view ScanCore::modelOfLabel(uint64_t labelBegin) {
    while (!m_blockModels.empty() && m_blockModels.front().labelBegin < labelBegin) {
        m_blockModels.pop();
    }
    if (m_blockModels.empty() || m_blockModels.front().labelBegin != labelBegin) return {};
    return m_blockModels.front().model;
}

}  // namespace brisel::table
