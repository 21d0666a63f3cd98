// SPDX-License-Identifier: GPL-3.0-or-later
// Results of listings and tables that a person or an editor has touched: each row keeps the
// values, model, M(t+1) and mark that the listing gives it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "results/results.h"
#include "results/writers.h"
#include "table/convert.h"

namespace brisel::results {
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string chipmunks = fileBytes(BRISEL_EXAMPLES "/chipmunks.txt");

// `text` with the first `from` replaced by `to`; `from` must stand in it.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The example as an editor that turns runs of blanks into tabs leaves it.
std::string tabsForBlanks(const std::string& text) {
    return std::regex_replace(text, std::regex("  +"), "\t");
}

// The example whose suggested estimator names another model than the appropriate one, so that
// reading the wrong line shows.
const std::string suggestsOther =
    replaced(chipmunks, " Suggested estimator: see the section for model M(th).",
             " Suggested estimator: see the section for model M(o).");
const std::string appropriateLine = " Appropriate model probably is M(th)\r\n";

Results resultsOf(const std::string& listing,
                  const std::function<std::string(std::string)>& editTable = {}) {
    std::string table = table::convertListing(listing).table;
    if (editTable) table = editTable(table);
    return readTable(table, listingRows(listing));
}

const EstimateRow* rowOfModel(const Results& results, const std::string& model) {
    for (const EstimateRow& row : results.rows) {
        if (row.model == model) return &row;
    }
    return nullptr;
}

// Model name and criterion of each model of the first section.
std::map<std::string, std::string> criteriaOf(const Results& results) {
    std::map<std::string, std::string> criteria;
    if (results.sections.empty()) return criteria;
    const SelectionSection& section = results.sections[0];
    for (std::size_t i = 0; i < std::max(section.models.size(), section.criteria.size()); ++i) {
        const std::string model = i < section.models.size() ? section.models[i] : "(none)";
        criteria[model] = i < section.criteria.size() ? section.criteria[i].text : "(none)";
    }
    return criteria;
}

// The example's estimate rows as values, the way the untouched listing gives them.
struct RowValues {
    std::string model;
    std::vector<double> values;
    bool appropriate;
};

std::vector<RowValues> valuesOf(const Results& results) {
    std::vector<RowValues> rows;
    for (const EstimateRow& row : results.rows) {
        RowValues values{row.model, {}, row.appropriate};
        for (const Field& field : row.fields) {
            values.values.push_back(field.kind == Field::Kind::number ? field.value : -1);
        }
        rows.push_back(values);
    }
    return rows;
}

TEST(EditedListingTest, EachFaultOfATouchedListing) {
    const Results untouched = resultsOf(chipmunks);
    ASSERT_EQ(untouched.rows.size(), 9u);
    struct Case {
        const char* name;
        std::string listing;
        std::function<std::string(std::string)> editTable;
        std::string appropriate;  // the section's appropriate model
        double n;                 // N and SE of the M(th) row; 0 when there is none
        double standardError;
        bool markedAppropriate;
    };
    const std::vector<Case> cases = {
        {"untouched", chipmunks, {}, "M(th)", 218, 13.5609, true},
        {"a tab before \"with\" in the estimate line",
         replaced(chipmunks, "218 with standard error", "218\twith standard error"),
         {},
         "M(th)",
         218,
         13.5609,
         true},
        {"tabs all around the estimate line",
         replaced(chipmunks, " Bias-corrected population estimate is    218 with standard error",
                  " Bias-corrected population estimate is\t218\twith\tstandard\terror"),
         {},
         "M(th)",
         218,
         13.5609,
         true},
        {"a tab after \"Criteria\"",
         replaced(chipmunks, " Criteria       ", " Criteria\t"),
         {},
         "M(th)",
         218,
         13.5609,
         true},
        {"the appropriate line one line early",
         replaced(suggestsOther, "\r\n\r\n" + appropriateLine, "\r\n" + appropriateLine),
         {},
         "M(th)",
         218,
         13.5609,
         true},
        {"the appropriate line one line late",
         replaced(suggestsOther, appropriateLine, "\r\n" + appropriateLine),
         {},
         "M(th)",
         218,
         13.5609,
         true},
        {"no appropriate line",
         replaced(suggestsOther, appropriateLine, ""),
         {},
         "",
         218,
         13.5609,
         false},
        {"a digit appended to N in the table", chipmunks,
         [](std::string table) { return replaced(table, "\t218 \t", "\t2189 \t"); }, "M(th)", 2189,
         13.5609, true},
        {"the standard error corrected in the table", chipmunks,
         [](std::string table) { return replaced(table, "\t13.5609\t", "\t13.561\t"); }, "M(th)",
         218, 13.561, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Results results = resultsOf(c.listing, c.editTable);
        ASSERT_EQ(results.sections.size(), 1u);
        EXPECT_EQ(results.sections[0].appropriateModel, c.appropriate);
        // Every model keeps its criterion, and no criterion stands without its model.
        EXPECT_EQ(criteriaOf(results), criteriaOf(untouched));
        ASSERT_EQ(results.rows.size(), untouched.rows.size());
        const EstimateRow* row = rowOfModel(results, "M(th)");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->parsed);
        EXPECT_EQ(row->label, "M(th) of Chao, Lee and Jeng (1992).");
        EXPECT_EQ(row->fields[n].value, c.n);
        EXPECT_EQ(row->fields[standardError].value, c.standardError);
        EXPECT_EQ(row->animalsCaptured, 173);
        EXPECT_EQ(row->appropriate, c.markedAppropriate);
        int marked = 0;
        for (const EstimateRow& other : results.rows) marked += other.appropriate;
        EXPECT_EQ(marked, c.markedAppropriate ? 1 : 0);
    }
}

// A listing whose runs of blanks an editor turned into tabs gives the same values, models,
// criteria and marks as the listing itself, while its table changes as the table's rules say.
TEST(EditedListingTest, TabsForBlanksThroughout) {
    const std::string tabbed = tabsForBlanks(chipmunks);
    ASSERT_NE(table::convertListing(tabbed).table, table::convertListing(chipmunks).table);
    const Results untouched = resultsOf(chipmunks);
    const Results results = resultsOf(tabbed);
    ASSERT_EQ(results.rows.size(), untouched.rows.size());
    const std::vector<RowValues> expected = valuesOf(untouched);
    const std::vector<RowValues> values = valuesOf(results);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(untouched.rows[i].label);
        EXPECT_EQ(values[i].model, expected[i].model);
        EXPECT_EQ(values[i].values, expected[i].values);
        EXPECT_EQ(values[i].appropriate, expected[i].appropriate);
    }
    EXPECT_EQ(criteriaOf(results), criteriaOf(untouched));
    EXPECT_EQ(criteriaOf(results)["M(th)"], "1.00");
}

// The line above an estimator's "See " line that states M(t+1) names no model.
TEST(EditedListingTest, EstimatorRightUnderTheAnimalsCapturedLine) {
    const std::string listing =
        " Number of animals captured, M(t+1), was    50\r\n"
        " See Chao (1987) for details.\r\n"
        " Population estimate is     61 with standard error      4.2500\r\n"
        "\r\n"
        " Approximate 95 percent confidence interval    55 to    70\r\n";
    const Results results = resultsOf(listing);
    ASSERT_EQ(results.rows.size(), 1u);
    EXPECT_EQ(results.rows[0].model, "");
    EXPECT_EQ(results.rows[0].animalsCaptured, 50);
    EXPECT_EQ(results.rows[0].fields[n].value, 61);
}

// What a user is told of input that gives no estimates.
TEST(EditedListingTest, InputWithoutEstimates) {
    struct Case {
        const char* name;
        std::string listing;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"an empty file", "", "holds no estimate rows and no model-selection section"},
        {"a binary file", std::string("PK\x03\x04\x14\0\0\0\x08\0\xff\xfe\x80", 13),
         "holds no estimate rows and no model-selection section"},
        {"a table given as the listing", fileBytes(BRISEL_EXAMPLES "/chipmunks.brs"),
         "holds no estimate rows"},
        {"a listing", chipmunks, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(noEstimatesNote(resultsOf(c.listing)), c.note);
    }
}

}  // namespace
}  // namespace brisel::results
