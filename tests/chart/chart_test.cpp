// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's description, as every drawing takes it: the axis range and its ticks, each row's
// marks, the line at M(t+1), the notes of empty charts and the picture's sizes and legend.
#include "resultsview/chart.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "table/convert.h"
#include "table/portable.h"

namespace brisel::chart {
namespace {

using std::nullopt;
using Number = std::optional<double>;

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened fails the
// test, but the helper still returns, with an empty text.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Label and model are the same for each row made here, because the tests that use it look at
// numbers and marks. The likelihood bounds may be left out, which gives a row without a likelihood
// bar.
Row row(Number n, Number lower, Number upper, Number likelihoodLower = nullopt,
        Number likelihoodUpper = nullopt) {
    return rowOf("M(o)", "M(o)", n, lower, upper, likelihoodLower, likelihoodUpper);
}

// The heading stays empty, and without a second argument the chart has no M(t+1).
Chart chartOfRows(std::vector<Row> rows, Number animalsCaptured = nullopt) {
    return chartOf("Model selection 1", "", std::move(rows), animalsCaptured);
}

std::vector<std::string> labelsOf(const Axis& axis) {
    std::vector<std::string> labels;
    for (const Tick& tick : axis.ticks) labels.push_back(tick.label);
    return labels;
}

// What holds for every axis: a range that a linear axis can show, holding every value shown,
// ticks inside it in order, each printed differently.
void expectSoundAxis(const Chart& chart) {
    const Axis& axis = chart.axis;
    // The two ASSERT checks come first because the comparisons below mean little on an infinite or
    // reversed range. In a helper they leave only the helper: the calling test goes on.
    ASSERT_TRUE(std::isfinite(axis.low) && std::isfinite(axis.high));
    ASSERT_LT(axis.low, axis.high);
    // A range that every drawing can map to pixels: within 1e250, wider than 1e-280.
    EXPECT_LT(axis.high - axis.low, 1e250);
    EXPECT_GT(axis.high - axis.low, 1e-280);
    EXPECT_GE(axis.ticks.size(), 2u);
    EXPECT_LE(axis.ticks.size(), 12u);
    std::set<std::string> labels;
    for (std::size_t k = 0; k < axis.ticks.size(); ++k) {
        EXPECT_GE(axis.ticks[k].value, axis.low);
        EXPECT_LE(axis.ticks[k].value, axis.high);
        // The first tick has no neighbour before it; from the second on, values must rise
        // strictly, so two equal ticks fail as well.
        if (k > 0) {
            EXPECT_LT(axis.ticks[k - 1].value, axis.ticks[k].value);
        }
        // The insertion reports false when the label is already in the set, so two ticks printed
        // alike fail here even if their values differ.
        EXPECT_TRUE(labels.insert(axis.ticks[k].label).second) << axis.ticks[k].label;
        // The label reads back as the tick's value, thousands separators left out.
        double read = 0;
        std::string label = axis.ticks[k].label;
        // "15,000" is read as "15000". The tolerance below is relative to the tick's value, so a
        // tick at zero must read back as exactly 0.
        std::erase(label, ',');
        portable::fromChars(label.data(), label.data() + label.size(), read);
        EXPECT_NEAR(read, axis.ticks[k].value, std::abs(axis.ticks[k].value) * 1e-9) << label;
    }
    for (const Row& row : chart.rows) {
        // M(t+1) belongs to the chart but is checked along with each row's point, so a chart
        // without rows does not get it checked. Missing values are passed over.
        for (const Number& value : {row.point, chart.animalsCaptured}) {
            if (value) {
                EXPECT_GE(*value, axis.low);
                EXPECT_LE(*value, axis.high);
            }
        }
        // Both bars must run from left to right and lie within the axis, also when a bound was cut
        // off at the axis' end.
        for (const auto& bar : {row.confidenceBar, row.likelihoodBar}) {
            if (!bar) continue;
            EXPECT_LE(bar->from, bar->to);
            EXPECT_GE(bar->from, axis.low);
            EXPECT_LE(bar->to, axis.high);
        }
    }
}

// Each case gives the least and greatest value that the axis must hold, whichever mark they come
// from: in the first, 197 is a likelihood bound and 252 a confidence bound.
TEST(ChartTest, RangeHoldsEveryValueWithAMargin) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Number animalsCaptured;
        double lowest;
        double highest;
    };
    const std::vector<Case> cases = {
        {"one row", {row(218, 198, 252, 197, 249)}, nullopt, 197, 252},
        {"rows apart", {row(181, 177, 190), row(2310, 212, 259)}, nullopt, 177, 2310},
        {"M(t+1) below every estimate", {row(60, 55, 66)}, 50, 50, 66},
        {"negative numbers", {row(-3.2, -4, -2.5)}, nullopt, -4, -2.5},
        {"a lone N", {row(118, nullopt, nullopt)}, nullopt, 118, 118},
        {"zero alone", {row(0, nullopt, nullopt)}, nullopt, 0, 0},
        {"likelihood only", {row(nullopt, nullopt, nullopt, 10, 20)}, nullopt, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chart chart = chartOfRows(c.rows, c.animalsCaptured);
        EXPECT_EQ(chart.note, "");
        expectSoundAxis(chart);
        // The comparisons are strict, so that no value lies on the edge of the plot. They are also
        // what checks the range of the two cases with a single value, whose span is zero.
        EXPECT_LT(chart.axis.low, c.lowest);
        EXPECT_GT(chart.axis.high, c.highest);
        // A margin of about a twentieth of the values' span, not more.
        const double span = c.highest - c.lowest;
        // With values from 197 to 252 the span is 55 and the margin 2.75 on both sides, so the
        // axis runs from 194.25 to 254.75. A single value has no span to take a twentieth of.
        if (span > 0) {
            EXPECT_NEAR(c.lowest - chart.axis.low, span * 0.05, span * 1e-9);
            EXPECT_NEAR(chart.axis.high - c.highest, span * 0.05, span * 1e-9);
        }
    }
}

TEST(ChartTest, TicksAtNiceSteps) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> labels;
    };
    // Ticks are multiples of the step inside the widened range: 198 to 252 widens to 195.3 to
    // 254.7, which holds 200 to 250 in tens. The labels of one axis share their decimals, except
    // that zero is a plain "0". The cases show 1000 and 2000 without a separator and 15,000 with
    // one, and very large or small values with an exponent.
    const std::vector<Case> cases = {
        {"hundreds", {row(218, 198, 252)}, {"200", "210", "220", "230", "240", "250"}},
        {"a wide span", {row(181, 177, 190), row(2310, 212, 259)}, {"500", "1000", "1500", "2000"}},
        {"fractions", {row(0.5, 0.25, 0.95)}, {"0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
        {"around zero", {row(0, -1, 1)}, {"-1.0", "-0.5", "0", "0.5", "1.0"}},
        {"tens of thousands",
         {row(25000, 12000, 41000)},
         {"15,000", "20,000", "25,000", "30,000", "35,000", "40,000"}},
        {"millions, below zero too",
         {row(-1.5e6, -2.2e6, 1.1e6)},
         {"-2,000,000", "-1,500,000", "-1,000,000", "-500,000", "0", "500,000", "1,000,000"}},
        {"huge", {row(2e248, 1e248, 9e248)}, {"2e+248", "4e+248", "6e+248", "8e+248"}},
        {"tiny", {row(2e-7, 1e-7, 3e-7)}, {"1e-07", "1.5e-07", "2e-07", "2.5e-07", "3e-07"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chart chart = chartOfRows(c.rows);
        expectSoundAxis(chart);
        // Only the texts are compared here; that each text agrees with its tick's value is checked
        // by expectSoundAxis.
        EXPECT_EQ(labelsOf(chart.axis), c.labels);
    }
}

// Random values of every size: every axis stays sound.
TEST(ChartTest, AxesOfRandomValues) {
    // The fixed seed makes the generator give the same sequence on each run, so a failing round
    // can be repeated.
    std::mt19937_64 rng(1612);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-300, 248);
    // The spread makes the interval up to twelve powers of ten smaller than the value it
    // surrounds, before the mantissa is applied. Such an axis is very narrow far from zero, where
    // tick labels need many digits to differ.
    std::uniform_int_distribution<int> spread(0, 12);
    for (int round = 0; round < 3000; ++round) {
        const double base = mantissa(rng) * std::pow(10.0, exponent(rng));
        const double width = std::abs(base) * std::pow(10.0, -spread(rng)) * mantissa(rng);
        // The width takes the sign of its mantissa, so its absolute value is used to keep the
        // lower bound below the upper one.
        const Chart chart = chartOfRows({row(base, base - std::abs(width), base + width)});
        SCOPED_TRACE(std::to_string(base) + " " + std::to_string(width));
        ASSERT_EQ(chart.note, "");
        expectSoundAxis(chart);
        // One bad round is enough to report: without the break, the same fault could fill the
        // output with up to 3000 rounds. The test has to ask for failures itself, since those
        // inside the helper do not end it.
        if (::testing::Test::HasFailure()) break;
    }
}

// Intervals run from bound to bound, N stands where it lies, and a missing bound leaves its end
// uncapped at N.
TEST(ChartTest, MarksOfEachRow) {
    struct Case {
        const char* name;
        Row row;
        Number point;
        std::optional<Bar> confidence;
    };
    // A bar is given as its two ends and whether each has a cap. In "one bound, beyond N" the
    // lower bound 130 lies right of N at 100, so the bar runs from 100 to 130 with its cap on the
    // right, although the bound is a lower one. With neither N nor a second bound there is nothing
    // to draw to, hence no bar.
    const std::vector<Case> cases = {
        {"N inside", row(218, 198, 252), 218, Bar{198, 252, true, true}},
        {"N above its interval", row(2310, 212, 259), 2310, Bar{212, 259, true, true}},
        {"N below its interval", row(100, 212, 259), 100, Bar{212, 259, true, true}},
        {"lower bound missing", row(100, nullopt, 120), 100, Bar{100, 120, false, true}},
        {"upper bound missing", row(100, 90, nullopt), 100, Bar{90, 100, true, false}},
        {"one bound, beyond N", row(100, 130, nullopt), 100, Bar{100, 130, false, true}},
        {"no N, both bounds", row(nullopt, 90, 120), nullopt, Bar{90, 120, true, true}},
        {"no N, one bound", row(nullopt, 90, nullopt), nullopt, nullopt},
        {"bounds the wrong way round", row(100, 120, 90), 100, Bar{90, 120, true, true}},
        {"no bounds", row(100, nullopt, nullopt), 100, nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second row keeps the range when a case has only one value.
        const Chart chart = chartOfRows({c.row, row(50, 40, 300)});
        expectSoundAxis(chart);
        EXPECT_EQ(chart.rows[0].point, c.point);
        EXPECT_EQ(chart.rows[0].confidenceBar, c.confidence);
        // The rows here have no likelihood bounds, and the confidence bounds must not stand in for
        // them.
        EXPECT_EQ(chart.rows[0].likelihoodBar, std::nullopt);
    }
}

// Values as large as a linear axis can show still draw; farther ones are beyond the axis, and
// the rest of the chart draws all the same.
TEST(ChartTest, HugeAndTinyValues) {
    // The largest value here, 1e249, must still be drawn with its exact value, not be moved or
    // dropped.
    const Chart nearLimit = chartOfRows({row(5e248, 1e248, 9e248), row(1e249, 9e248, 1e249)});
    expectSoundAxis(nearLimit);
    EXPECT_EQ(nearLimit.rows[1].point, 1e249);

    // The second row lies wholly beyond the axis, the third only with its upper bound and the
    // fourth only with its N. M(t+1) at 1e280 is beyond it too.
    const Chart beyond = chartOfRows(
        {row(218, 198, 252), row(1e300, 1e251, 1e305), row(230, 200, 1e300), row(-1e260, 1, 2)},
        1e280);
    EXPECT_EQ(beyond.note, "");
    expectSoundAxis(beyond);
    // The greatest value that can be drawn is 252, and a margin of a twentieth of the span leaves
    // the end well below 300. A far value that took part in the range would push it past that.
    EXPECT_LT(beyond.axis.high, 300);
    EXPECT_EQ(beyond.rows[0].point, 218);
    EXPECT_EQ(beyond.rows[1].point, std::nullopt);
    EXPECT_EQ(beyond.rows[1].confidenceBar, std::nullopt);
    // The upper bound 1e300 is out of reach, so the bar runs to the very end of the axis and has
    // no cap there, which tells it from a bar that ends at a bound.
    EXPECT_EQ(beyond.rows[2].confidenceBar, (Bar{200, beyond.axis.high, true, false}));
    EXPECT_EQ(beyond.rows[3].point, std::nullopt);
    EXPECT_EQ(beyond.animalsCaptured, std::nullopt);
    // The label goes with the line: with no M(t+1) to draw, there must be no text for it either.
    EXPECT_EQ(beyond.animalsCapturedLabel, "");

    // A row is present and its cells are numbers, so the note differs from those for a table
    // without estimates or with text cells only.
    const Chart onlyBeyond = chartOfRows({row(1e300, 1e299, 1e301)});
    EXPECT_EQ(onlyBeyond.note, "No estimate is small enough to draw");

    // 5e-324 is the smallest positive double: its half rounds to 0. For the negative value, half
    // is greater and twice is smaller, so the bounds come in the wrong order. In all three cases
    // the axis must be far wider than the values, since expectSoundAxis asks for more than 1e-280.
    for (const double tiny : {1e-300, 5e-324, -2e-310}) {
        SCOPED_TRACE(tiny);
        const Chart chart = chartOfRows({row(tiny, tiny / 2, tiny * 2)});
        EXPECT_EQ(chart.note, "");
        expectSoundAxis(chart);
        EXPECT_EQ(chart.rows[0].point, tiny);
    }
}

TEST(ChartTest, EmptyCharts) {
    struct Case {
        const char* name;
        std::string table;
        std::size_t charts;
        std::string note;
    };
    // A section stands between two rules of 79 dashes. The header row is kept apart so that cases
    // can have it with or without a section before it.
    const std::string section =
        std::string(79, '-') +
        "\r\n Model selection criteria.\r\n\r\n Model \tM(o) \tM(h)\r\n Criteria \t1.00 \t0.5\r\n"
        " Appropriate model probably is M(o)\r\n\r\n" +
        std::string(79, '-') + "\r\n";
    const std::string header =
        "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
        "likelyhood\r\n";
    // The note depends on what is lacking: estimates in the whole table, estimates in a section,
    // or numbers in the rows there are. A header row and plain notes do not count as estimates.
    const std::vector<Case> cases = {
        {"an empty table", "", 1, "No estimates in the table"},
        {"only notes", "a note\r\nanother\r\n", 1, "No estimates in the table"},
        {"a header row alone", header, 1, "No estimates in the table"},
        {"a section without estimates", section + header, 1, "No estimates in this section"},
        {"only text cells", header + "M(o)\tmany\t(approx.)\t\t\t\t\r\n", 1,
         "No estimate is a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Chart> charts = chartsOf(results::readTable(c.table));
        // This must hold before charts[0] is read; a failure ends the test here.
        ASSERT_EQ(charts.size(), c.charts);
        EXPECT_EQ(charts[0].note, c.note);
        EXPECT_TRUE(charts[0].axis.ticks.empty());
        EXPECT_EQ(charts[0].animalsCaptured, std::nullopt);
        // Only the case with text cells is expected to have rows. They are kept in the chart but
        // must have nothing to draw.
        for (const Row& row : charts[0].rows) {
            EXPECT_EQ(row.point, std::nullopt);
            EXPECT_EQ(row.confidenceBar, std::nullopt);
        }
        // An empty panel keeps a plot of its own for its note.
        const Picture picture = pictureOf(charts);
        EXPECT_EQ(picture.panels[0].plotPixels, Layout::notePixels);
        EXPECT_TRUE(picture.legend.empty());
    }
}

// The picker's names come without any chart made, and each chart is made from its own rows
// alone: the same names and rows as all charts made at once.
TEST(ChartTest, EachChartMadeAlone) {
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> names;
        std::vector<std::vector<int>> tableRows;  // of each chart
    };
    const std::string section = std::string(79, '-') +
                                "\r\n x\r\n\r\n Model \tM(o)\r\n Criteria \t1.0\r\n\r\n\r\n" +
                                std::string(79, '-') + "\r\n";
    const std::string first = "M(o) first\t100 \t1\t90 \t110\t\t\r\n";
    const std::string second = "M(h) second\t200 \t1\t190 \t210\t\t\r\n";
    // The row numbers count notes but not the lines of a section: in the second case the note is
    // row 0, the first estimate row 1 and the second, after two sections, row 2. "Estimates"
    // appears for rows above the first section or for a table without sections; a note alone above
    // a section does not bring it about.
    const std::vector<Case> cases = {
        {"an empty table", "", {"Estimates"}, {{}}},
        {"rows above the sections, one section without rows",
         "a note\r\n" + first + section + section + second,
         {"Estimates", "Model selection 1", "Model selection 2"},
         {{1}, {}, {2}}},
        {"only a note above the sections",
         "a note\r\n" + section + first + second,
         {"Model selection 1"},
         {{1, 2}}},
        {"rows and no section", first + "a note\r\n" + second, {"Estimates"}, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const results::Results results = results::readTable(c.table);
        EXPECT_EQ(chartNames(results), c.names);
        const std::vector<Chart> all = chartsOf(results);
        // The loop reads both lists by the same index, so a difference in length has to end the
        // test first.
        ASSERT_EQ(all.size(), c.names.size());
        for (std::size_t index = 0; index < c.names.size(); ++index) {
            const Chart alone = chartAt(results, index);
            EXPECT_EQ(alone.name, c.names[index]);
            std::vector<int> tableRows;
            for (const Row& row : alone.rows) tableRows.push_back(row.tableRow);
            EXPECT_EQ(tableRows, c.tableRows[index]);
            EXPECT_EQ(alone.note, all[index].note);
            EXPECT_EQ(alone.axis.ticks, all[index].axis.ticks);
        }
        // Past the last chart: the empty chart of a table without estimates.
        EXPECT_EQ(chartAt(results, c.names.size()).note, "No estimates in the table");
    }
}

// A listing of two analyses: each chart its own rows, heading and M(t+1); the estimators that
// "See " does not name marked by their model.
TEST(ChartTest, SectionsWithTheirOwnAnimalsCaptured) {
    const std::string listing = fileBytes(BRISEL_TEST_DATA "/two-analyses.txt");
    // The listing is used twice: converted into the table's text, and read for the rows that go
    // with it.
    const std::vector<Chart> charts = chartsOf(
        results::readTable(table::convertListing(listing).table, results::listingRows(listing)));
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].name, "Model selection 1");
    EXPECT_EQ(charts[0].heading, "Appropriate model: M(th)");
    EXPECT_EQ(charts[0].animalsCaptured, 173);
    EXPECT_EQ(charts[0].animalsCapturedLabel, "M(t+1) = 173");
    EXPECT_EQ(charts[1].heading, "Appropriate model: M(h)");
    EXPECT_EQ(charts[1].animalsCaptured, 50);
    EXPECT_EQ(charts[1].animalsCapturedLabel, "M(t+1) = 50");
    // The second chart's axis is about its own estimates, 51 to 61, and its M(t+1).
    EXPECT_GT(charts[1].axis.low, 45);
    // The chart's own values run from 50 to 61, and a twentieth of that span adds about half a
    // unit at each end. The first chart's 173 would push the axis far past 65 if it were taken in.
    EXPECT_LT(charts[1].axis.high, 65);
    // The rows of both charts are gathered in one list, four from each. The marked ones are the
    // third row of the first chart and the second and third of the second. The table rows run on
    // from 0 to 7 across the charts.
    std::vector<bool> appropriate;
    std::vector<int> tableRows;
    for (const Chart& chart : charts) {
        expectSoundAxis(chart);
        for (const Row& row : chart.rows) {
            appropriate.push_back(row.appropriate);
            tableRows.push_back(row.tableRow);
        }
    }
    EXPECT_EQ(appropriate,
              (std::vector<bool>{false, false, true, false, false, true, true, false}));
    EXPECT_EQ(tableRows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // This label names no model, so the row can be matched with the section's M(th) only through
    // its model field.
    EXPECT_EQ(charts[0].rows[2].label, "Chao, Lee, and Jeng (1992).");
    EXPECT_EQ(charts[0].rows[2].model, "M(th)");

    // Stacked in one picture, each panel is named.
    const Picture picture = pictureOf(charts);
    ASSERT_EQ(picture.panels.size(), 2u);
    EXPECT_EQ(picture.panels[0].heading, "Model selection 1: Appropriate model: M(th)");
    EXPECT_EQ(picture.panels[1].heading, "Model selection 2: Appropriate model: M(h)");
    // A picture of one chart leaves the chart's name out of the panel heading, even when that
    // chart is the second of its table.
    const Picture one = pictureOf(std::span(charts).subspan(1, 1));
    EXPECT_EQ(one.panels[0].heading, "Appropriate model: M(h)");
    // The height is the sum of the fixed parts and four rows of the roomy height. The strip for
    // the M(t+1) label is included because this chart has one.
    EXPECT_EQ(one.height, Layout::titlePixels + Layout::legendPixels + Layout::headingPixels +
                              Layout::animalsCapturedLabelPixels + Layout::axisPixels +
                              4 * Layout::roomyRowPixels);
}

// A row whose N the listing printed as no number draws no point; its label says so.
TEST(ChartTest, RowsWhoseNIsNoNumber) {
    struct Case {
        const char* name;
        std::string n;
        std::string label;
    };
    // Only a cell that holds something other than a number is added to the label, without its
    // trailing blank. An empty cell adds nothing, so it looks the same as a number here.
    const std::vector<Case> cases = {
        {"stars", "****** ", "M(o) of the Monograph. (N ******)"},
        {"a number", "192 ", "M(o) of the Monograph."},
        {"empty", "", "M(o) of the Monograph."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = "M(o) of the Monograph.\t" + c.n + "\t6.1834\t184 \t209\t\t\r\n";
        const std::vector<Chart> charts = chartsOf(results::readTable(table));
        ASSERT_EQ(charts.size(), 1u);
        ASSERT_EQ(charts[0].rows.size(), 1u);
        EXPECT_EQ(charts[0].rows[0].label, c.label);
    }
}

TEST(ChartTest, RowsAboveAnySectionAndChartsWithoutM) {
    // One estimate stands above the section and one below it. The section names no appropriate
    // model and the table has no M(t+1), so the second chart has neither a heading nor a line.
    const std::string table = "M(o) first\t100 \t1\t90 \t110\t\t\r\n" + std::string(79, '-') +
                              "\r\n x\r\n\r\n Model \tM(o)\r\n Criteria \t1.0\r\n\r\n\r\n" +
                              std::string(79, '-') + "\r\nM(h) second\t200 \t1\t190 \t210\t\t\r\n";
    const std::vector<Chart> charts = chartsOf(results::readTable(table));
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].name, "Estimates");
    EXPECT_EQ(charts[0].rows.size(), 1u);
    EXPECT_EQ(charts[1].name, "Model selection 1");
    EXPECT_EQ(charts[1].heading, "");
    // The row is the first of its chart but the second of the table, and it keeps its place in the
    // table.
    EXPECT_EQ(charts[1].rows[0].tableRow, 1);
    EXPECT_EQ(charts[1].animalsCaptured, std::nullopt);
    const Picture picture = pictureOf(charts);
    EXPECT_EQ(picture.panels[0].heading, "Estimates");
    // The legend lists only marks that occur in the picture: there are no likelihood bounds, no
    // M(t+1) and no appropriate row here, so two entries are left.
    EXPECT_EQ(picture.legend, (std::vector<LegendEntry>{
                                  {Mark::estimate, "N, the estimate"},
                                  {Mark::confidence, "95% confidence interval"},
                              }));
}

TEST(ChartTest, PictureSizesAndThePngLimit) {
    // Each chart made here has both intervals, an M(t+1) of 80 and a first row marked as
    // appropriate, so that the legend has all its marks to show.
    const auto rowsOfCount = [](std::size_t count) {
        std::vector<Row> rows(count, row(100, 90, 110, 89, 111));
        rows[0].appropriate = true;
        return std::vector<Chart>{
            chartOf("Model selection 1", "Appropriate model: M(o)", std::move(rows), 80)};
    };
    EXPECT_EQ(mostPngRows(), 876u);
    struct Case {
        std::size_t rows;
        int rowPixels;
        bool fitsPng;
    };
    // The cases stand on both sides of the two limits: rows go from 30 to 18 pixels between 40 and
    // 41 rows, and the picture stops fitting a PNG between 876 and 877.
    const Case cases[] = {{1, 30, true},    {40, 30, true},    {41, 18, true},     {876, 18, true},
                          {877, 18, false}, {1000, 18, false}, {100000, 18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::vector<Chart> charts = rowsOfCount(c.rows);
        const Picture picture = pictureOf(charts);
        EXPECT_EQ(picture.panels[0].plotPixels, static_cast<int>(c.rows) * c.rowPixels);
        // On screen, rows are never lower than compact ones.
        EXPECT_EQ(picture.height - picture.smallestHeight,
                  static_cast<int>(c.rows) * (c.rowPixels - Layout::compactRowPixels));
        EXPECT_EQ(picture.fitsPng(), c.fitsPng);
        EXPECT_EQ(picture.width, Layout::width);
        // Every mark, and a plain N once there is more than the appropriate row.
        EXPECT_EQ(picture.legend.size(), c.rows > 1 ? 5u : 4u);
    }
}

TEST(ChartTest, Texts) {
    struct LabelCase {
        std::string label;
        std::string shown;
    };
    // Labels come in as Windows-1252 and go out as UTF-8, with blanks at both ends removed. Sixty
    // characters still fit; a longer label keeps at most 59 and gets an ellipsis. In the fourth
    // case the cut falls after a blank, which is removed too, so 58 letters remain.
    const LabelCase labels[] = {
        {" Chao (1987).  ", "Chao (1987)."},
        {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(58, 'x') + "  tail", std::string(58, 'x') + "\u2026"},
        {std::string(100, '\xe9'),
         [] {
             std::string text;
             // The limit counts characters, not bytes: these 59 letters take 118 bytes in UTF-8.
             for (int i = 0; i < 59; ++i) text += "\xc3\xa9";
             return text + "\u2026";
         }()},
        {"\t\r\n", ""},
    };
    for (const LabelCase& c : labels) EXPECT_EQ(axisLabel(c.label), c.shown) << c.label;

    struct NumberCase {
        double value;
        const char* text;
    };
    // Unlike the tick labels, these texts have no thousands separators. Negative zero loses its
    // sign, and two thirds is rounded to ten significant digits.
    const NumberCase numbers[] = {{173, "173"},
                                  {0.5, "0.5"},
                                  {-0.0, "0"},
                                  {1234567.5, "1234567.5"},
                                  {1.5e250, "1.5e+250"},
                                  {1e-300, "1e-300"},
                                  {2.0 / 3, "0.6666666667"}};
    for (const NumberCase& c : numbers) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace brisel::chart
