// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "table/portable.h"
#include "table/windows1252.h"

namespace brisel::chart {

namespace {

// The notes of a chart with nothing to draw.
constexpr std::string_view noEstimatesInTable = "No estimates in the table";
constexpr std::string_view noEstimatesInSection = "No estimates in this section";
constexpr std::string_view noNumbers = "No estimate is a number";
constexpr std::string_view noneShown = "No estimate is small enough to draw";

// The ticks an axis aims at; nice steps give between four and nine.
constexpr double tickIntervals = 6;
// Two ticks closer than this, relative to their size, would print alike: a range is at least
// this wide.
constexpr double narrowestRelativeSpan = 1e-9;
// The narrowest range of all, around zero.
constexpr double narrowestSpan = 1e-250;
// Numbers from here on are labelled with an exponent.
constexpr double largestFixed = 1e15;
constexpr int smallestFixedExponent = -6;

bool shown(const std::optional<double>& value) {
    return value && std::isfinite(*value) && std::abs(*value) <= largestShown;
}

bool present(const std::optional<double>& value) { return value && std::isfinite(*value); }

std::string charsText(const char* begin, const char* end) {
    return std::string(begin, static_cast<std::size_t>(end - begin));
}

// On an axis that reaches this far, whole numbers get a comma between each three digits.
constexpr double smallestGrouped = 1e4;

// "12,500" for "12500": a comma ahead of each three digits of the whole part.
std::string withThousandsSeparators(std::string text) {
    const std::size_t digitsBegin = text.starts_with('-') ? 1 : 0;
    std::size_t at = std::min(text.find('.'), text.size());
    while (at > digitsBegin + 3) {
        at -= 3;
        text.insert(at, 1, ',');
    }
    return text;
}

// A tick's value as printed: as many decimals as the step has, with thousands separators on an
// axis that reaches 10,000, or in exponent form with as many digits as tell the ticks apart.
std::string tickText(double value, int stepExponent, double largest) {
    if (value == 0) return "0";
    std::array<char, 64> buffer{};
    char* const begin = buffer.data();
    char* const end = begin + buffer.size();
    if (largest < largestFixed && stepExponent >= smallestFixedExponent) {
        const int decimals = std::max(0, -stepExponent);
        std::string text = charsText(
            begin, portable::toChars(begin, end, value, std::chars_format::fixed, decimals).ptr);
        return largest >= smallestGrouped ? withThousandsSeparators(std::move(text)) : text;
    }
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
    const int precision = std::clamp(magnitude - stepExponent, 0, 16);
    std::string text = charsText(
        begin, portable::toChars(begin, end, value, std::chars_format::scientific, precision).ptr);
    // "2.50e+250" says no more than "2.5e+250".
    const std::size_t exponent = text.find('e');
    std::size_t mantissaEnd = exponent;
    if (text.find('.') < exponent) {
        while (text[mantissaEnd - 1] == '0') --mantissaEnd;
        if (text[mantissaEnd - 1] == '.') --mantissaEnd;
    }
    return text.erase(mantissaEnd, exponent - mantissaEnd);
}

// Ticks at a nice step (1, 2 or 5 times a power of ten) within the range.
std::vector<Tick> ticksOf(double low, double high) {
    const double rough = (high - low) / tickIntervals;
    int exponent = static_cast<int>(std::floor(std::log10(rough)));
    const double power = std::pow(10.0, exponent);
    const double fraction = rough / power;
    // The nice step nearest to the rough one, halfway taken in proportion.
    double multiple = 10;
    if (fraction < std::sqrt(2.0)) {
        multiple = 1;
    } else if (fraction < std::sqrt(10.0)) {
        multiple = 2;
    } else if (fraction < std::sqrt(50.0)) {
        multiple = 5;
    }
    if (multiple == 10) {
        multiple = 1;
        ++exponent;
    }
    const double step = multiple * std::pow(10.0, exponent);
    const double largest = std::max(std::abs(low), std::abs(high));
    std::vector<Tick> ticks;
    const double first = std::ceil(low / step);
    for (int k = 0; k < 20; ++k) {
        double value = (first + k) * step;
        if (value > high) break;
        if (value < low) continue;
        if (value == 0) value = 0;  // no "-0"
        ticks.push_back({value, tickText(value, exponent, largest)});
    }
    return ticks;
}

// The interval from `lower` to `upper` as drawn: from bound to bound, or from N to the one bound
// there is; each end held within the axis, capped only where it is a bound within it.
std::optional<Bar> barOf(const std::optional<double>& lower, const std::optional<double>& upper,
                         const std::optional<double>& point, const Axis& axis) {
    double from = 0;
    double to = 0;
    bool fromIsBound = true;
    bool toIsBound = true;
    if (present(lower) && present(upper)) {
        from = std::min(*lower, *upper);
        to = std::max(*lower, *upper);
    } else if ((present(lower) || present(upper)) && point) {
        const double bound = present(lower) ? *lower : *upper;
        from = std::min(bound, *point);
        to = std::max(bound, *point);
        fromIsBound = from == bound;
        toIsBound = to == bound;
    } else {
        return std::nullopt;
    }
    if (to < axis.low || from > axis.high) return std::nullopt;
    Bar bar;
    bar.capAtFrom = fromIsBound && from >= axis.low;
    bar.capAtTo = toIsBound && to <= axis.high;
    bar.from = std::max(from, axis.low);
    bar.to = std::min(to, axis.high);
    return bar;
}

// The range that shows `lowest` to `highest` with a margin on either side, at least as wide as
// distinct ticks need.
std::pair<double, double> rangeOf(double lowest, double highest) {
    const double span = highest - lowest;
    double margin = span * 0.05;
    if (span == 0) margin = lowest != 0 ? std::abs(lowest) * 0.05 : 1;
    double low = lowest - margin;
    double high = highest + margin;
    const double middle = low / 2 + high / 2;
    const double narrowest = std::max(std::abs(middle) * narrowestRelativeSpan, narrowestSpan);
    if (high - low < narrowest) {
        low = middle - narrowest / 2;
        high = middle + narrowest / 2;
    }
    return {low, high};
}

std::optional<double> numberOf(const results::Field& field) {
    if (field.kind != results::Field::Kind::number || !std::isfinite(field.value)) {
        return std::nullopt;
    }
    return field.value;
}

}  // namespace

Row rowOf(std::string label, std::string model, std::optional<double> n,
          std::optional<double> confidenceLower, std::optional<double> confidenceUpper,
          std::optional<double> likelihoodLower, std::optional<double> likelihoodUpper,
          bool appropriate, int tableRow) {
    Row row;
    row.label = std::move(label);
    row.model = std::move(model);
    row.n = n;
    row.confidenceLower = confidenceLower;
    row.confidenceUpper = confidenceUpper;
    row.likelihoodLower = likelihoodLower;
    row.likelihoodUpper = likelihoodUpper;
    row.appropriate = appropriate;
    row.tableRow = tableRow;
    return row;
}

Chart chartOf(std::string name, std::string heading, std::vector<Row> rows,
              std::optional<double> animalsCaptured) {
    Chart chart;
    chart.name = std::move(name);
    chart.heading = std::move(heading);
    chart.rows = std::move(rows);

    double lowest = INFINITY;
    double highest = -INFINITY;
    bool anyNumber = false;
    auto widen = [&](const std::optional<double>& value) {
        anyNumber = anyNumber || present(value);
        if (!shown(value)) return;
        lowest = std::min(lowest, *value);
        highest = std::max(highest, *value);
    };
    for (const Row& row : chart.rows) {
        for (const auto* value : {&row.n, &row.confidenceLower, &row.confidenceUpper,
                                  &row.likelihoodLower, &row.likelihoodUpper}) {
            widen(*value);
        }
    }
    if (lowest > highest) {
        // Nothing to draw: no range, no marks, no line, a note.
        if (chart.rows.empty()) {
            chart.note = noEstimatesInSection;
        } else {
            chart.note = anyNumber ? noneShown : noNumbers;
        }
        return chart;
    }
    // M(t+1) widens the range too: no estimate can lie below it.
    widen(animalsCaptured);
    std::tie(chart.axis.low, chart.axis.high) = rangeOf(lowest, highest);
    chart.axis.ticks = ticksOf(chart.axis.low, chart.axis.high);
    for (Row& row : chart.rows) {
        if (shown(row.n)) row.point = row.n;
        row.confidenceBar = barOf(row.confidenceLower, row.confidenceUpper, row.point, chart.axis);
        row.likelihoodBar = barOf(row.likelihoodLower, row.likelihoodUpper, row.point, chart.axis);
    }
    if (shown(animalsCaptured)) {
        chart.animalsCaptured = animalsCaptured;
        chart.animalsCapturedLabel = "M(t+1) = " + numberText(*animalsCaptured);
    }
    return chart;
}

namespace {

// Rows stand in table order, so the rows of a section stand together, those above any section
// first: a section's rows are found without walking every row.
struct BySection {
    bool operator()(const results::EstimateRow& row, int value) const {
        return row.section < value;
    }
    bool operator()(int value, const results::EstimateRow& row) const {
        return value < row.section;
    }
};

std::pair<std::vector<results::EstimateRow>::const_iterator,
          std::vector<results::EstimateRow>::const_iterator>
rowsOfSection(const results::Results& results, int section) {
    return std::equal_range(results.rows.begin(), results.rows.end(), section, BySection{});
}

// Whether estimate rows stand above every section: they get a chart of their own, the first.
bool rowsAboveSections(const results::Results& results) {
    const auto [first, last] = rowsOfSection(results, -1);
    return std::any_of(first, last, [](const results::EstimateRow& row) { return row.parsed; });
}

// The section whose chart stands at `index`: -1 for the rows above any section.
int sectionOfChart(const results::Results& results, std::size_t index) {
    return static_cast<int>(index) - (rowsAboveSections(results) ? 1 : 0);
}

Row chartRowOf(const results::EstimateRow& row, std::size_t index) {
    using results::FieldIndex;
    std::string label = axisLabel(row.label);
    // A row whose N is no number ("******") has no point to draw: its label says what the
    // table holds instead.
    if (const results::Field& n = row.fields[FieldIndex::n]; n.kind == results::Field::Kind::text) {
        label += " (N " + axisLabel(n.text, 12) + ")";
    }
    return rowOf(std::move(label), table::utf8OfWindows1252(row.model),
                 numberOf(row.fields[FieldIndex::n]),
                 numberOf(row.fields[FieldIndex::confidenceLower]),
                 numberOf(row.fields[FieldIndex::confidenceUpper]),
                 numberOf(row.fields[FieldIndex::likelihoodLower]),
                 numberOf(row.fields[FieldIndex::likelihoodUpper]), row.appropriate,
                 static_cast<int>(index));
}

}  // namespace

std::vector<std::string> chartNames(const results::Results& results) {
    std::vector<std::string> names;
    names.reserve(results.sections.size() + 1);
    if (rowsAboveSections(results) || results.sections.empty()) names.emplace_back("Estimates");
    for (std::size_t section = 0; section < results.sections.size(); ++section)
        names.push_back("Model selection " + std::to_string(section + 1));
    return names;
}

Chart chartAt(const results::Results& results, std::size_t index) {
    const int section = sectionOfChart(results, index);
    const int sections = static_cast<int>(results.sections.size());
    if (section >= sections || (section < 0 && !rowsAboveSections(results))) {
        Chart empty = chartOf("Estimates", "", {}, std::nullopt);
        empty.note = noEstimatesInTable;
        return empty;
    }
    const auto [first, last] = rowsOfSection(results, section);
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(
        std::count_if(first, last, [](const results::EstimateRow& row) { return row.parsed; })));
    for (auto row = first; row != last; ++row) {
        if (row->parsed)
            rows.push_back(chartRowOf(*row, static_cast<std::size_t>(row - results.rows.begin())));
    }
    const std::optional<double> animalsCaptured =
        results::animalsCapturedOfSection(results, section);
    if (section < 0) return chartOf("Estimates", "", std::move(rows), animalsCaptured);
    const std::string& model = results.sections[static_cast<std::size_t>(section)].appropriateModel;
    return chartOf("Model selection " + std::to_string(section + 1),
                   model.empty() ? "" : "Appropriate model: " + table::utf8OfWindows1252(model),
                   std::move(rows), animalsCaptured);
}

std::vector<Chart> chartsOf(const results::Results& results) {
    const std::size_t count = chartNames(results).size();
    std::vector<Chart> charts;
    charts.reserve(count);
    for (std::size_t index = 0; index < count; ++index) charts.push_back(chartAt(results, index));
    return charts;
}

Picture pictureOf(std::span<const Chart> charts) {
    Picture picture;
    std::int64_t height = Layout::titlePixels + Layout::legendPixels;
    std::int64_t smallest = height;
    bool estimate = false, appropriate = false, confidence = false, likelihood = false;
    bool animalsCaptured = false;
    for (std::size_t index = 0; index < charts.size(); ++index) {
        const Chart& chart = charts[index];
        Panel panel;
        panel.chart = index;
        panel.heading = chart.heading;
        if (charts.size() > 1) {
            panel.heading = chart.heading.empty() ? chart.name : chart.name + ": " + chart.heading;
        }
        const std::size_t rows = chart.rows.size();
        panel.plotPixels = chart.note.empty()
                               ? static_cast<int>(std::min<std::size_t>(rows, INT_MAX / 64)) *
                                     Layout::rowPixels(rows)
                               : Layout::notePixels;
        std::int64_t around = Layout::axisPixels;
        if (!panel.heading.empty()) around += Layout::headingPixels;
        if (chart.animalsCaptured) around += Layout::animalsCapturedLabelPixels;
        height += around + panel.plotPixels;
        smallest += around + (chart.note.empty()
                                  ? static_cast<std::int64_t>(rows) * Layout::compactRowPixels
                                  : Layout::notePixels);
        for (const Row& row : chart.rows) {
            estimate = estimate || (row.point && !row.appropriate);
            appropriate = appropriate || (row.point && row.appropriate);
            confidence = confidence || row.confidenceBar.has_value();
            likelihood = likelihood || row.likelihoodBar.has_value();
        }
        animalsCaptured = animalsCaptured || chart.animalsCaptured.has_value();
        picture.panels.push_back(std::move(panel));
    }
    if (estimate) picture.legend.push_back({Mark::estimate, "N, the estimate"});
    if (appropriate) {
        picture.legend.push_back({Mark::appropriateEstimate, "N of the appropriate model"});
    }
    if (confidence) picture.legend.push_back({Mark::confidence, "95% confidence interval"});
    if (likelihood) picture.legend.push_back({Mark::likelihood, "Likelihood interval"});
    if (animalsCaptured) {
        picture.legend.push_back({Mark::animalsCaptured, "M(t+1), animals captured"});
    }
    picture.height = static_cast<int>(std::min<std::int64_t>(height, INT_MAX));
    picture.smallestHeight = static_cast<int>(std::min<std::int64_t>(smallest, INT_MAX));
    return picture;
}

std::size_t mostPngRows() {
    // One chart with a heading and the line at M(t+1), its rows compact.
    const int around = Layout::titlePixels + Layout::legendPixels + Layout::headingPixels +
                       Layout::animalsCapturedLabelPixels + Layout::axisPixels;
    return static_cast<std::size_t>((Layout::tallestPng - around) / Layout::compactRowPixels);
}

std::string numberText(double value, int digits) {
    if (value == 0) return "0";
    std::array<char, 64> buffer{};
    return charsText(buffer.data(), portable::toChars(buffer.data(), buffer.data() + buffer.size(),
                                                      value, std::chars_format::general, digits)
                                        .ptr);
}

std::string axisLabel(std::string_view label, std::size_t longest) {
    // Blanks and control characters at either end, as the table's cells may have them.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!label.empty() && isBlank(label.front())) label.remove_prefix(1);
    while (!label.empty() && isBlank(label.back())) label.remove_suffix(1);
    // One byte of the table is one character.
    if (label.size() <= longest) return table::utf8OfWindows1252(label);
    std::string_view kept = label.substr(0, longest - 1);
    while (!kept.empty() && isBlank(kept.back())) kept.remove_suffix(1);
    return table::utf8OfWindows1252(kept) + "\u2026";
}

}  // namespace brisel::chart
