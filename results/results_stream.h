// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "results.h"
#include "table/line_list.h"
#include "table/scan.h"
#include "writers.h"

namespace brisel::results {

/// The results of one listing as its scan writes the table, handed to a NumbersWriter row by
/// row: the table's lines come through this line list, the facts of each estimate row through
/// `take`, in the order the rows were appended, at once or some rows later (as a scan in pieces
/// hands them on). Rows and sections are what `readTable` gives for the same table and facts;
/// nothing is kept but the rows and sections that wait for their facts.
class ResultsStream final : public table::LineList {
public:
    ResultsStream(NumbersWriter& writer, std::string listing);

    int count() const override { return m_count; }
    table::Text get(int) const override { return {}; }
    void append(std::string_view line) override;
    void clear() override;

    /// The facts of the next estimate row appended.
    void take(const table::RowFacts& facts);
    /// Hands on what still waits; the writer is not finished.
    void finish();

    std::size_t estimateRows() const { return m_estimateRows; }
    std::size_t sections() const { return m_sectionCount; }

private:
    struct WaitingRow {
        std::string line;
        int section;
    };

    void handOnSectionsUpTo(int section);
    void writeRow(EstimateRow row);

    NumbersWriter& m_writer;
    std::string m_listing;
    int m_count = 0;
    // The lines of the section being appended: after its opening separator, six lines, the
    // closing separator and the header row.
    std::vector<std::string> m_sectionLines;
    int m_sectionLinesLeft = 0;
    // Sections not yet handed on, the first of them numbered m_firstWaitingSection (from 0).
    std::deque<SelectionSection> m_sections;
    int m_firstWaitingSection = 0;
    int m_sectionCount = 0;
    // The last section handed on, which rows after it stand in.
    SelectionSection m_lastSection;
    std::deque<WaitingRow> m_rows;
    std::size_t m_estimateRows = 0;
};

}  // namespace brisel::results
