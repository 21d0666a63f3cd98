// SPDX-License-Identifier: GPL-3.0-or-later
#include "results_stream.h"

#include <utility>

#include "table/estimate.h"

namespace brisel::results {
namespace {

// After a section's opening separator: its six lines, the closing separator, the header row.
constexpr int sectionLinesAfterSeparator = 8;
constexpr std::size_t sectionLineCount = 6;

}  // namespace

ResultsStream::ResultsStream(NumbersWriter& writer, std::string listing)
    : m_writer(writer), m_listing(std::move(listing)) {}

// Sorts lines by a countdown that starts at a section's opening separator. The closing separator
// and header row fall within it, so neither reaches the comparisons below.
void ResultsStream::append(std::string_view line) {
    ++m_count;
    if (m_sectionLinesLeft > 0) {
        // Of the eight lines counted down, the last two are counted but not kept.
        if (m_sectionLines.size() < sectionLineCount) m_sectionLines.emplace_back(line);
        if (--m_sectionLinesLeft == 0) {
            m_sections.push_back(sectionOfLines(std::move(m_sectionLines)));
            // A moved-from vector has no guaranteed content, so it is emptied before the next
            // section fills it.
            m_sectionLines.clear();
            ++m_sectionCount;
        }
        return;
    }
    if (line == table::separatorLine) {
        m_sectionLinesLeft = sectionLinesAfterSeparator;
        return;
    }
    if (line == table::headerRow) return;
    // The index is -1 for a row that comes before the first finished section.
    m_rows.push_back({std::string(line), m_sectionCount - 1});
}

// Sections still waiting and the section numbering stay as they are.
void ResultsStream::clear() {
    m_count = 0;
    m_rows.clear();
}

// The front of `m_sections` has index `m_firstWaitingSection`; both move on together. The writer
// gets numbers from 1: index 0 goes out as 1.
void ResultsStream::handOnSectionsUpTo(int section) {
    while (m_firstWaitingSection <= section && !m_sections.empty()) {
        m_lastSection = std::move(m_sections.front());
        m_sections.pop_front();
        m_writer.selectionSection(m_listing, ++m_firstWaitingSection, m_lastSection);
    }
}

// Facts carry no row index here: they pair with the oldest waiting row, so they must come in the
// order the rows were appended.
void ResultsStream::take(const table::RowFacts& facts) {
    if (m_rows.empty()) return;
    WaitingRow waiting = std::move(m_rows.front());
    m_rows.pop_front();
    ListingRow written = listingRowOf(facts);
    EstimateRow row;
    row.line = std::move(waiting.line);
    row.label = std::move(written.label);
    row.fields = std::move(written.fields);
    row.model = std::move(written.model);
    row.animalsCaptured = written.animalsCaptured;
    row.section = waiting.section;
    // With sections 1 and 2 waiting and a row of section 2, the offset is 2 - 1 = 1; section 1,
    // without rows, goes out first. Later rows of section 2 skip this and use `m_lastSection`.
    if (row.section >= 0 && row.section >= m_firstWaitingSection) {
        // The listing's own appropriate line rules over the table's copy of it; the section is
        // handed on once its first row tells it.
        m_sections[static_cast<std::size_t>(row.section - m_firstWaitingSection)].appropriateModel =
            written.appropriateModel;
        handOnSectionsUpTo(row.section);
    }
    writeRow(std::move(row));
}

void ResultsStream::writeRow(EstimateRow row) {
    const SelectionSection* section = row.section >= 0 ? &m_lastSection : nullptr;
    if (section)
        row.appropriate =
            !section->appropriateModel.empty() && row.model == section->appropriateModel;
    if (row.parsed) ++m_estimateRows;
    m_writer.estimateRow(m_listing, section, row);
}

void ResultsStream::finish() {
    // Rows that no facts came for are read by their cells, as a table without its listing.
    while (!m_rows.empty()) {
        const WaitingRow waiting = std::move(m_rows.front());
        m_rows.pop_front();
        handOnSectionsUpTo(waiting.section);
        // A blank line gives no row and is skipped; a line without seven cells comes back as a
        // note, written but not counted.
        Results alone = readTable(waiting.line);
        if (alone.rows.empty()) continue;
        EstimateRow row = std::move(alone.rows.front());
        // Read alone, the line knows no section, so its index is restored.
        row.section = waiting.section;
        writeRow(std::move(row));
    }
    // Sections after the last row have no row to hand them on.
    handOnSectionsUpTo(m_sectionCount - 1);
}

}  // namespace brisel::results
