// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_rows.h"

#include "summary.h"

namespace brisel::web {

// The rows above any section come before the first section, so whether there are any is known
// by the time a section comes.
int ChartRows::wantedSection() const {
    if (m_rowsAbove) return static_cast<int>(m_index) - 1;
    return static_cast<int>(m_index);
}

void ChartRows::estimateRow(std::string_view, const results::SelectionSection*,
                            const results::EstimateRow& row) {
    if (!row.parsed) return;
    if (row.section < 0 && !m_sectionsStarted) m_rowsAbove = true;
    if (row.section != wantedSection()) return;
    results::EstimateRow kept = row;
    kept.section = row.section < 0 ? -1 : 0;
    m_results.rows.push_back(std::move(kept));
}

void ChartRows::selectionSection(std::string_view, int number,
                                 const results::SelectionSection& section) {
    m_sectionsStarted = true;
    ++m_sections;
    if (number - 1 == wantedSection()) m_results.sections.push_back(section);
}

bool ChartRows::found() const { return m_index < chartCount(m_sections, m_rowsAbove); }

}  // namespace brisel::web
