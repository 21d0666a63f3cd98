// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/scan.h"

#include <gtest/gtest.h>

#include <vector>

#include "literal_scan.h"

namespace brisel::table {
namespace {

using Lines = std::vector<Text>;

const Text separator(79, '-');
const Text header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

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
    TextLineList fastTable(tableBefore), fastLog;
    scan(listingText, fastTable, fastLog);
    EXPECT_EQ(fastTable.text(), expectedTable) << "fast scan";
    EXPECT_EQ(fastLog.text(), expectedLog) << "fast scan";

    TextLineList literalTable(tableBefore), literalLog;
    literal::scan(TextLineList(listingText), literalTable, literalLog);
    EXPECT_EQ(literalTable.text(), expectedTable) << "literal scan";
    EXPECT_EQ(literalLog.text(), expectedLog) << "literal scan";
}

const Text seeT = " See model M(t) of the guide";
const Text estimate = " Population estimate is    118 with standard error      6.2841";
const Text confidence = " 95% confidence interval   105 to   140";
const Text likelihood = " Likelihood interval   104 to   139";
const Text rowT = "M(t) of the guide\t118 \t6.2841\t105 \t140\t104 \t139";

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

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ScanTest, SectionsAndRows) {
    const Lines block = {seeT, "", estimate, "", confidence, "", likelihood};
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
    const std::string listing = joined({seeT, estimate});
    expectScan(listing, "typed", "typed\r\nM(t) of the guide\t118 \t6.2841\t\t\t\t",
               "M(t) of the guide found\r\n");
}

TEST(ScanTest, ReadsLoneCrAndLfAsLineBreaks) {
    const std::string listing = seeT + "\n" + estimate + "\r\r" + confidence + "\n\n" + likelihood;
    expectScan(listing, "", joined({header, rowT}), "M(t) of the guide found\r\n");
}

TEST(ScanTest, LinesAreReadCutToTheLineListLimit) {
    const std::string padding(maxLineLength - 3, ' ');
    // "See " starts inside the first 4096 characters but ends beyond them.
    expectScan(joined({padding + "See model M(o)", estimate}), "", "", "");
    // The marker line is copied cut.
    const Text longMarker = "Model selection criteria." + std::string(5000, 'x');
    expectScan(joined({longMarker}), "",
               joined({separator, longMarker.substr(0, maxLineLength), "", "", "", "", "",
                       separator, header}),
               "Model selection found\r\n");
}

}  // namespace
}  // namespace brisel::table
