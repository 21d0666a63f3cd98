// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "results/results.h"
#include "results/writers.h"

namespace brisel::web {

/// What the page shows of a listing's results, gathered row by row as its table is written: the
/// first `shownRows` estimate rows with the captions of their sections, and the counts of the
/// whole table. A table of at most `shownRows` rows and `shownCharts` charts is also kept whole,
/// for its charts to be drawn without reading the listing again. What it holds does not grow
/// with the listing.
class SummaryWriter final : public results::NumbersWriter {
public:
    static constexpr std::size_t shownRows = 500;
    static constexpr std::size_t shownCharts = 12;

    void estimateRow(std::string_view listing, const results::SelectionSection* section,
                     const results::EstimateRow& row) override;
    void selectionSection(std::string_view listing, int number,
                          const results::SelectionSection& section) override;
    void finish() override {}

    /// The summary as JSON: {"groups": [{"section", "appropriate", "rows": [{"appropriate",
    /// "cells"}]}], "estimateRows", "sectionCount", "charts", "chartsKept"}; texts in UTF-8.
    std::string json() const;
    /// The whole results, when they were small enough to be kept.
    std::optional<results::Results> takeKept();

private:
    void keepNoMore();

    std::string m_groups;
    int m_groupSection = -2;
    std::size_t m_shownRows = 0;
    std::size_t m_estimateRows = 0;
    std::size_t m_sections = 0;
    bool m_rowsAbove = false;
    std::optional<results::Results> m_kept = results::Results{};
};

/// The number of charts of a table: one for the rows above any section, if there are such
/// rows, and one per section; one empty chart for a table without either.
std::size_t chartCount(std::size_t sections, bool rowsAbove);

/// `utf8` as a JSON string.
void appendJsonString(std::string& json, std::string_view utf8);

}  // namespace brisel::web
