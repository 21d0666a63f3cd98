// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "results/results.h"
#include "results/writers.h"

namespace brisel::web {

/// The rows of one chart of a table, gathered as the table is written: those above any section
/// for the first chart when there are such rows, else those of one section. Only that chart's
/// rows are kept, so that any chart of a table of any size can be drawn.
class ChartRows final : public results::NumbersWriter {
public:
    /// The rows of chart `index` (from 0), in the order that `chart::chartsOf` gives the charts.
    explicit ChartRows(std::size_t index) : m_index(index) {}

    void estimateRow(std::string_view listing, const results::SelectionSection* section,
                     const results::EstimateRow& row) override;
    void selectionSection(std::string_view listing, int number,
                          const results::SelectionSection& section) override;
    void finish() override {}

    /// Whether the table has that chart.
    bool found() const;
    /// Results whose one chart is the chart asked for: its section, if any, stands first in
    /// them. A picture of one chart does not show the chart's number.
    const results::Results& results() const { return m_results; }

private:
    // The section, from 0, whose rows are gathered; -1 for the rows above any section.
    int wantedSection() const;

    std::size_t m_index;
    bool m_rowsAbove = false;
    bool m_sectionsStarted = false;
    std::size_t m_sections = 0;
    results::Results m_results;
};

}  // namespace brisel::web
