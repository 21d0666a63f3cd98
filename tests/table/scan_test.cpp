// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/scan.h"

#include <gtest/gtest.h>

#include <vector>

#include "literal_scan.h"

namespace brisel::table {
namespace {

using Lines = std::vector<Text>;

// Stands above and below the copied lines of a model-selection section.
const Text separator(79, '-');
// Seven column names with six tabs between them, so a row with no intervals must still end in four
// tabs to fill its columns.
const Text header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

// Ends each line with CR LF, the last one too, and gives an empty string for no lines. Listings,
// expected tables and expected logs all go through it, so the comparisons cover line breaks as
// well.
std::string joined(const Lines& lines) {
    std::string text;
    for (const Text& line : lines) text += line + "\r\n";
    return text;
}

struct ScanCase {
    const char* name;
    Lines listing;
    Lines table;
    Lines log;
};

// Runs both the fast scan and the step-by-step one, and checks each against the expectation.
void expectScan(const std::string& listingText, const std::string& tableBefore,
                const std::string& expectedTable, const std::string& expectedLog) {
    // Both scans get a table with the same starting text, since that text decides whether a header
    // is written.
    TextLineList fastTable(tableBefore), fastLog;
    scan(listingText, fastTable, fastLog);
    EXPECT_EQ(fastTable.text(), expectedTable) << "fast scan";
    EXPECT_EQ(fastLog.text(), expectedLog) << "fast scan";

    // Comparing this scan with the written expectation, and not just with the fast scan, catches a
    // mistake that both share and shows which of them is wrong.
    TextLineList literalTable(tableBefore), literalLog;
    literal::scan(TextLineList(listingText), literalTable, literalLog);
    EXPECT_EQ(literalTable.text(), expectedTable) << "literal scan";
    EXPECT_EQ(literalLog.text(), expectedLog) << "literal scan";
}

const Text seeT = " See model M(t) of the guide";
const Text estimate = " Population estimate is    118 with standard error      6.2841";
const Text confidence = " 95% confidence interval   105 to   140";
const Text likelihood = " Likelihood interval   104 to   139";
// The row that seeT, estimate, confidence and likelihood give together. The first number of each
// pair keeps the one space that follows it, as in "118 ", and the comparison is exact, so that
// space matters.
const Text rowT = "M(t) of the guide\t118 \t6.2841\t105 \t140\t104 \t139";

// The positions of these eight lines matter: the marker line and the three after it are copied,
// the next two are skipped and the last two are copied. Adding or removing a line here shifts what
// sectionTable must hold.
const Lines section = {
    " Model selection criteria.  Model selected has maximum value.",
    "",
    " Model          M(o)   M(h)   M(b)",
    " Criteria       0.54   0.73   10.00",
    "",
    "",
    " Appropriate model probably is M(b)",
    " Suggested estimator: see M(b).",
};
// In the criteria line each tab stands one character before the decimal point, so 10.00 comes out
// as 1, a tab and 0.00. The header follows the closing separator even when no row comes after it.
const Lines sectionTable = {
    separator,
    " Model selection criteria.  Model selected has maximum value.",
    "",
    " Model          \tM(o)   \tM(h)   \tM(b)",
    " Criteria       \t0.54   \t0.73   1\t0.00",
    " Appropriate model probably is M(b)",
    " Suggested estimator: see M(b).",
    separator,
    header,
};

// Takes the left side by value, so the shared constants stay unchanged. The copy also makes block
// + block valid, since a vector must not insert a range of its own elements.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ScanTest, SectionsAndRows) {
    // The confidence line is expected two lines below the estimate line and the likelihood line
    // four below it; the empty lines keep those distances.
    const Lines block = {seeT, "", estimate, "", confidence, "", likelihood};
    // A header without a row means that a "See " line was accepted but gave no row, for instance
    // because its label repeats or no usable estimate follows. In the split criteria line case,
    // the block is found once in the copied line, whose label holds the inserted tab, and once
    // more in the listing itself. As the two labels differ, both rows are written.
    const ScanCase cases[] = {
        {"empty listing", {}, {}, {}},
        {"nothing recognised", {"a", " see model M(o)", "Model selection criteria"}, {}, {}},
        {"model-selection section", section, sectionTable, {"Model selection found"}},
        {"marker with text around it",
         {"x Model selection criteria. y"},
         {separator, "x Model selection criteria. y", "", "", "", "", "", separator, header},
         {"Model selection found"}},
        {"marker on the fifth line from the end",
         {"Model selection criteria.", "one", "two", "three", "four"},
         {separator, "Model selection criteria.", "one", "two", "three", "", "", separator, header},
         {"Model selection found"}},
        {"lower-case marker", {"model selection criteria."}, {}, {}},
        {"estimate block", block, {header, rowT}, {"M(t) of the guide found"}},
        {"section then block: one header row",
         section + block,
         sectionTable + Lines{rowT},
         {"Model selection found", "M(t) of the guide found"}},
        {"repeated label writes one row",
         block + block,
         {header, rowT},
         {"M(t) of the guide found"}},
        {"label back after another is written again",
         block + Lines{" See model M(o)", estimate} + block,
         {header, rowT, "M(o)\t118 \t6.2841\t\t\t\t", rowT},
         {"M(t) of the guide found", "M(o) found", "M(t) of the guide found"}},
        {"See this is no block", {" See model M(o). See this.", estimate}, {}, {}},
        {"See alone before any row is a repeat", {"See ", estimate}, {header}, {}},
        // The four characters of "See " shift the fixed cut of the estimate line.
        {"estimate on the See line itself",
         {" See Population estimate is 7 with standard error 1"},
         {header, " Population estimate is 7 with standard error 1\tis \t7  1\t\t\t\t"},
         {" Population estimate is 7 with standard error 1 found"}},
        {"empty N stops the search", {seeT, " Population estimate is 118", estimate}, {header}, {}},
        {"interval lines beyond the end are empty",
         {seeT, estimate, "", confidence},
         {header, "M(t) of the guide\t118 \t6.2841\t105 \t140\t\t"},
         {"M(t) of the guide found"}},
        {"two See lines share the next estimate",
         {" See model M(o)", seeT, estimate},
         {header, "M(o)\t118 \t6.2841\t\t\t\t", "M(t) of the guide\t118 \t6.2841\t\t\t\t"},
         {"M(o) found", "M(t) of the guide found"}},
        {"See lines never reach an estimate", {seeT, " See model M(o)", "x"}, {header}, {}},
        {"search starts at the marker for the split criteria line",
         {"Model selection criteria.", "", "", " See model M(h) v2.5 x", estimate},
         {separator, "Model selection criteria.", "", "", " See model M(h) v\t2.5 x", "", "",
          separator, header, "M(h) v\t2.5 x\t118 \t6.2841\t\t\t\t",
          "M(h) v2.5 x\t118 \t6.2841\t\t\t\t"},
         {"Model selection found", "M(h) v\t2.5 x found", "M(h) v2.5 x found"}},
        {"two markers, the second among the first's lines",
         {"Model selection criteria. A", "Model selection criteria. B"},
         {separator, "Model selection criteria. A", "Model selection criteria. B", "", "", "", "",
          separator, header, separator, "Model selection criteria. B", "", "", "", "", "",
          separator, header},
         {"Model selection found", "Model selection found"}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectScan(joined(c.listing), "", joined(c.table), joined(c.log));
    }
}

TEST(ScanTest, TextAlreadyInTheTableStaysAboveAndSuppressesTheHeader) {
    // The table text "typed" has no final line break, so the break comes before the new row and
    // none follows it. The log starts empty and therefore ends with a break.
    const std::string listing = joined({seeT, estimate});
    expectScan(listing, "typed", "typed\r\nM(t) of the guide\t118 \t6.2841\t\t\t\t",
               "M(t) of the guide found\r\n");
}

TEST(ScanTest, ReadsLoneCrAndLfAsLineBreaks) {
    // Two equal characters in a row are two breaks with an empty line between them. That puts the
    // interval lines two and four lines below the estimate line, without which rowT would lack its
    // last four values.
    const std::string listing = seeT + "\n" + estimate + "\r\r" + confidence + "\n\n" + likelihood;
    expectScan(listing, "", joined({header, rowT}), "M(t) of the guide found\r\n");
}

TEST(ScanTest, LinesAreReadCutToTheLineListLimit) {
    // Leaves room for just three characters, so the cut line ends in "See" without its space. It
    // then starts no block, and not even a header is written.
    const std::string padding(maxLineLength - 3, ' ');
    // "See " starts inside the first 4096 characters but ends beyond them.
    expectScan(joined({padding + "See model M(o)", estimate}), "", "", "");
    // The marker line is copied cut.
    const Text longMarker = "Model selection criteria." + std::string(5000, 'x');
    // The 25 characters of the marker survive the cut, so the section is still found. The five
    // empty lines are the other copied positions, all beyond the end of the listing.
    expectScan(joined({longMarker}), "",
               joined({separator, longMarker.substr(0, maxLineLength), "", "", "", "", "",
                       separator, header}),
               "Model selection found\r\n");
}

// Each row's model and M(t+1) come from the listing around its own block; the table stays as
// it is without them.
TEST(ScanTest, RowFacts) {
    // Holds strings of its own, so the facts can be compared after the scan has returned.
    struct Fact {
        std::string model;
        std::string animalsCaptured;
        bool operator==(const Fact&) const = default;
    };
    struct Case {
        const char* name;
        Lines listing;
        std::vector<Fact> facts;
    };
    // The count is expected without the padding after "was", so these two lines give 173 and 50.
    const Text captured173 = " Number of animals captured, M(t+1), was   173";
    const Text captured50 = " Number of animals captured, M(t+1), was    50";
    const Text chaoAbove =
        " Population estimation under model M(th), estimator of Chao, Lee and Jeng.";
    // Names no model itself, so the model of its row has to come from the line above, such as
    // M(th) from chaoAbove.
    const Text chaoSee = " See Chao, Lee, and Jeng (1992) for details.";
    // An empty string stands for a fact that was not found; the row is still reported. The count
    // is taken from the last statement before the estimate line, so one between the "See " line
    // and the estimate beats one higher up. With two "See " lines sharing an estimate, a count
    // standing between them serves both rows.
    const Case cases[] = {
        {"model on the See line", {captured173, seeT, estimate}, {{"M(t)", "173"}}},
        {"estimator named on the line above", {chaoAbove, chaoSee, estimate}, {{"M(th)", ""}}},
        {"model only in the label", {"", " See model M(x)", estimate}, {{"M(x)", ""}}},
        {"no model anywhere", {" See Otis (1978)", estimate}, {{"", ""}}},
        {"the line above comes before the label",
         {" under M(tb)", " See model M(x) Pollock", estimate},
         {{"M(x)", ""}}},
        {"statement between See and estimate line wins over the one above",
         {captured173, seeT, captured50, estimate},
         {{"M(t)", "50"}}},
        {"the last statement between them counts",
         {seeT, captured50, captured173, estimate},
         {{"M(t)", "173"}}},
        {"a statement below the estimate line does not count",
         {captured173, seeT, estimate, captured50},
         {{"M(t)", "173"}}},
        {"each section's rows their own count",
         section + Lines{captured173, seeT, estimate} + section +
             Lines{captured50, chaoAbove, chaoSee, estimate},
         {{"M(t)", "173"}, {"M(th)", "50"}}},
        {"statement without was", {" Number of animals captured", seeT, estimate}, {{"M(t)", ""}}},
        {"two See lines share one estimate",
         {chaoAbove, chaoSee, captured50, seeT, estimate},
         {{"M(th)", "50"}, {"M(t)", "50"}}},
        {"block on the split line below a marker",
         {captured50, "Model selection criteria.", "", " Model M(o) M(h)",
          " See Chao (1987) for details.", estimate},
         {{"M(o)", "50"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string listing = joined(c.listing);
        TextLineList table, log, plainTable, plainLog;
        std::vector<Fact> facts;
        std::vector<std::string> rows;
        // The sink copies what it is handed, and keeps the row text to look it up in the finished
        // table.
        scan(listing, table, log, [&](const RowFacts& row) {
            facts.push_back({std::string(row.model), std::string(row.animalsCaptured)});
            rows.emplace_back(row.row);
        });
        // Compares number and order too, so a row reported twice or left out fails here.
        EXPECT_EQ(facts, c.facts);
        // The same listing scanned without a sink must give the same table, which shows that
        // asking for facts changes nothing in it.
        scan(listing, plainTable, plainLog);
        EXPECT_EQ(table.text(), plainTable.text());
        // Each fact belongs to the row appended just before it.
        for (const std::string& row : rows)
            EXPECT_NE(table.text().find(row + "\r\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace brisel::table
