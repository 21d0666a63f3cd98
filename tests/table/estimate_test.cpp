// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/estimate.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace brisel::table {
namespace {

// A line starts a block when it holds "See " with the capital and a plain blank after it, so
// "See." and "See" before a tab do not count. "See this" overrides that wherever it stands: the
// third case is refused although its first words alone would start a block.
TEST(EstimateTest, RecognisesBlocksByCaseSensitiveWords) {
    struct Case {
        const char* name;
        std::string_view line;
        bool starts;
    };
    const Case cases[] = {
        {"See model", " See model M(o)", true},
        {"See alone", "See ", true},
        {"See this anywhere", " See model M(o). See this note.", false},
        {"lower-case see", " see model M(o)", false},
        {"See without blank", " See.", false},
        {"See followed by a tab", " See\tmodel", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startsEstimateBlock(c.line), c.starts);
    }
}

// The label is cut by position, not by matching words. With a lower-case "model" in the line, the
// first eleven characters go, the length of " See model ", whatever they are: "See model M(h)"
// lacks the leading blank and so loses its M, leaving "(h)". Without that word only four go, which
// is why " See Model M(o)" keeps " Model M(o)".
TEST(EstimateTest, ModelLabel) {
    struct Case {
        const char* name;
        std::string_view line;
        std::string_view label;
    };
    // The order of the steps shows in these cases. "removal" is looked for only after the cut, so
    // " See removal model M(bh)" is already "l model M(bh)" and is not replaced. "for details"
    // goes together with one blank ahead of it, but a tab there stays. A label with "Pol" gets its
    // fixed wording even when "for details." also stands in it.
    const Case cases[] = {
        {"plain", " See model M(t) of the guide", "M(t) of the guide"},
        {"short", " See model M(o)", "M(o)"},
        {"removal", " See model M(bh), the removal model", "M(bh) of the Monograph."},
        {"Pol", " See model M(bh), Polar variant", "M(bh) Pollock & Otto (1983)."},
        {"removal cut before it is tested", " See removal model M(bh)", "l model M(bh)"},
        {"no leading blank", "See model M(h)", "(h)"},
        {"capital Model not cut", " See Model M(o)", " Model M(o)"},
        {"for details", " See model M(h) of the Monograph for details.", "M(h) of the Monograph."},
        {"for details with text after it", " See model M(h) for details. Next.", "M(h). Next."},
        {"for details without a blank ahead", " See model M(h)for details.", "M(h)."},
        {"for details at the start of the label", " See model for details.", "."},
        {"for details behind a tab keeps the tab", " See model M(h)\tfor details.", "M(h)\t."},
        {"for details then Pol", " See model M(bh) Pollock for details.",
         "M(bh) Pollock & Otto (1983)."},
        {"See alone", "See ", ""},
        {"shorter than four", "See", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modelLabel(c.line), c.label);
    }
}

// The phrase is tested after the cut that "Interpolated" or "Bias-corrected" brings. The first
// drops twelve characters, leaving the "d" of the word itself; the second drops fourteen. The cut
// is made wherever the word stands, so " Population estimate is 57 (Interpolated)" loses "
// Population " and no longer counts as an estimate line.
TEST(EstimateTest, EstimateLineText) {
    struct Case {
        const char* name;
        std::string_view line;
        std::optional<std::string_view> text;
    };
    const Case cases[] = {
        {"plain", " Population estimate is 1", " Population estimate is 1"},
        {"small p", " population estimate is 1", " population estimate is 1"},
        {"interpolated", " Interpolated population estimate is 57", "d population estimate is 57"},
        {"bias-corrected", " Bias-corrected population estimate is 61",
         "d population estimate is 61"},
        {"Interpolated elsewhere cuts the phrase", " Population estimate is 57 (Interpolated)",
         std::nullopt},
        {"other line", " Estimated probability of capture", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = estimateLineText(c.line);
        // This must stop the case on a mismatch, since the comparison below reads both optionals
        // after testing only one.
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (text) {
            EXPECT_EQ(*text, *c.text);
        }
    }
}

// A number is taken up to and including the blank that ends it, hence "118 " with its blank. Where
// no blank follows, the field is empty, and a bare "118" at the end of the line gives nothing at
// all.
TEST(EstimateTest, FieldsOfTheWorkedExamples) {
    struct Case {
        const char* name;
        std::string_view estimateLine;
        std::string_view confidenceLine;
        std::string_view likelihoodLine;
        EstimateFields fields;
    };
    // After "interval" two characters are skipped before the lower bound is read, so a single
    // blank costs a digit: "interval 105 to 140" gives "05 ". The upper bound starts one character
    // after "to", so "to140" gives "40". The two interval lines differ when the word is absent:
    // the confidence line is then read as a whole, while the likelihood line gives two empty
    // bounds.
    const Case cases[] = {
        {"worked example",
         " Population estimate is    118 with standard error      6.2841",
         " 95% confidence interval   105 to   140",
         " Likelihood interval   104 to   139",
         {"118 ", "6.2841", "105 ", "140", "104 ", "139"}},
        {"interpolated",
         " Interpolated population estimate is    57 with standard error    3.9",
         "",
         "",
         {"57 ", "3.9", "", "", "", ""}},
        {"bias-corrected",
         " Bias-corrected population estimate is    61 with standard error    4.25",
         "",
         "",
         {"61 ", "4.25", "", "", "", ""}},
        {"nothing after the number",
         " Population estimate is 118",
         "",
         "",
         {"", "", "", "", "", ""}},
        {"no with keeps the rest",
         " Population estimate is    118 se 6.2",
         "",
         "",
         {"118 ", "se 6.2", "", "", "", ""}},
        {"trailing blanks of the error stay",
         " Population estimate is 1 with standard error 2  ",
         "",
         "",
         {"1 ", "2  ", "", "", "", ""}},
        {"one blank after interval",
         " Population estimate is 1 with standard error 2",
         " 95% confidence interval 105 to 140",
         "",
         {"1 ", "2", "05 ", "140", "", ""}},
        {"confidence line without interval takes the whole line",
         " Population estimate is 1 with standard error 2",
         "  105 to 140",
         "",
         {"1 ", "2", "105 ", "140", "", ""}},
        {"likelihood line without interval leaves both empty",
         " Population estimate is 1 with standard error 2",
         "",
         " Likelihood   104 to   139",
         {"1 ", "2", "", "", "", ""}},
        {"no to: upper bound empty",
         " Population estimate is 1 with standard error 2",
         " 95% confidence interval   105 - 140",
         " Likelihood interval   104 - 139",
         {"1 ", "2", "105 ", "", "104 ", ""}},
        {"no blank after the lower bound",
         " Population estimate is 1 with standard error 2",
         " 95% confidence interval   105",
         " Likelihood interval   104",
         {"1 ", "2", "", "", "", ""}},
        {"the character after to goes even when it is not a blank",
         " Population estimate is 1 with standard error 2",
         " 95% confidence interval   105 to140",
         "",
         {"1 ", "2", "105 ", "40", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional is dereferenced unchecked, so every case added above needs a line that
        // passes as an estimate line.
        const EstimateFields fields =
            estimateFields(*estimateLineText(c.estimateLine), c.confidenceLine, c.likelihoodLine);
        EXPECT_EQ(fields.n, c.fields.n);
        EXPECT_EQ(fields.standardError, c.fields.standardError);
        EXPECT_EQ(fields.lowerConfidence, c.fields.lowerConfidence);
        EXPECT_EQ(fields.upperConfidence, c.fields.upperConfidence);
        EXPECT_EQ(fields.lowerLikelihood, c.fields.lowerLikelihood);
        EXPECT_EQ(fields.upperLikelihood, c.fields.upperLikelihood);
    }
}

TEST(EstimateTest, RowJoinsLabelAndFieldsWithSixTabs) {
    EXPECT_EQ(estimateRow("M(t) of the guide", {"118 ", "6.2841", "105 ", "140", "104 ", "139"}),
              "M(t) of the guide\t118 \t6.2841\t105 \t140\t104 \t139");
    // Empty fields keep their tabs, so the columns of a row stay in place whatever is missing.
    EXPECT_EQ(estimateRow("M(o)", {"1 ", "", "", "", "", ""}), "M(o)\t1 \t\t\t\t\t");
}

// The rules kept by a scan remember what the last lines gave: over lines that share their starts
// in every way, also up to just before a word or with the word cut off, they must give what the
// plain rules give for each line alone.
TEST(EstimateTest, RememberedRulesAgreeWithThePlainOnes) {
    // The fixed seed gives the same lines on each run, so a failing round can be repeated.
    std::mt19937 rng(1234);
    const std::array<std::string_view, 12> pieces = {
        " See ",         "model ",          "M(o)",
        "for details.",  " interval",       "interval",
        "  105 to 140",  "removal",         "Pol",
        " Interpolated", " Bias-corrected", " population estimate is 5 x"};
    // Both objects live across all rounds. Created inside the loop they would have no earlier line
    // to remember, and the test would prove nothing about that.
    FieldRules fieldRules;
    BlockRules blockRules;
    std::vector<std::string> lines;
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        if (!lines.empty() && round % 2 == 0) {
            // The start of an earlier line, cut anywhere, then other pieces.
            const std::string& earlier = lines[rng() % lines.size()];
            // The added one lets the cut keep the whole earlier line, and keeps the divisor above
            // zero when that line is empty.
            line = earlier.substr(0, rng() % (earlier.size() + 1));
        }
        // Zero pieces are possible, which leaves a bare prefix of an earlier line, or an empty
        // line.
        for (size_t count = rng() % 5; count > 0; --count) line += pieces[rng() % pieces.size()];
        lines.push_back(line);
        // Only the last 40 lines serve as starts, so new lines mostly resemble recent ones.
        if (lines.size() > 40) lines.erase(lines.begin());
        SCOPED_TRACE(testing::PrintToString(line));

        const auto text = fieldRules.estimateLineText(line);
        const auto plainText = estimateLineText(line);
        ASSERT_EQ(text.has_value(), plainText.has_value());
        if (text) {
            EXPECT_EQ(*text, *plainText);
        }
        // Each line goes through all three field rules, whatever its kind, so what one rule
        // remembers must not disturb another.
        const IntervalBounds confidence = fieldRules.confidenceBounds(line);
        EXPECT_EQ(confidence.lower, confidenceBounds(line).lower);
        EXPECT_EQ(confidence.upper, confidenceBounds(line).upper);
        const IntervalBounds likelihood = fieldRules.likelihoodBounds(line);
        EXPECT_EQ(likelihood.lower, likelihoodBounds(line).lower);
        EXPECT_EQ(likelihood.upper, likelihoodBounds(line).upper);

        // The text already there shows that the label is appended, not assigned, and that a line
        // which starts no block leaves it untouched.
        Text label = "kept|";
        const bool starts = blockRules.appendLabelOfBlock(line, label);
        ASSERT_EQ(starts, startsEstimateBlock(line));
        EXPECT_EQ(label, starts ? "kept|" + modelLabel(line) : "kept|");
    }
}

}  // namespace
}  // namespace brisel::table
