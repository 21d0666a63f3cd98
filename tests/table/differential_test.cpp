// SPDX-License-Identifier: GPL-3.0-or-later
// The fast scan must give exactly the table and log of the step-by-step scan.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "listing_generator.h"
#include "literal_scan.h"
#include "table/line_ends.h"
#include "table/scan.h"

namespace brisel::table {
namespace {

void expectSameAsLiteral(const std::string& listing, const std::string& tableBefore = "") {
    TextLineList fastTable(tableBefore), fastLog;
    scan(listing, fastTable, fastLog);
    TextLineList literalTable(tableBefore), literalLog;
    literal::scan(TextLineList(listing), literalTable, literalLog);
    ASSERT_EQ(fastTable.text(), literalTable.text());
    ASSERT_EQ(fastLog.text(), literalLog.text());
}

TEST(DifferentialTest, RandomListings) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const std::string listing = testing::randomListing(rng, 1 + round % 60);
        expectSameAsLiteral(listing);
        if (round % 7 == 0) expectSameAsLiteral(listing, "typed without a break");
    }
}

TEST(DifferentialTest, SeeLinesThatNeverReachAnEstimate) {
    for (const int blocks : {1, 2, 500}) {
        SCOPED_TRACE(blocks);
        expectSameAsLiteral(testing::seeLinesWithoutEstimate(blocks));
        expectSameAsLiteral(testing::seeLinesWithoutEstimate(blocks) +
                            " Population estimate is 5 with standard error 1\r\n");
    }
}

// Once the table has lines and no estimate line lies ahead, the scan stops looking at "See "
// lines; model-selection sections after them, also on such a line, must still be copied.
TEST(DifferentialTest, ModelSelectionAfterSeeLinesThatCanAddNothing) {
    const std::string block =
        " See model M(o) of the Monograph for details.\r\n"
        " Population estimate is 5 with standard error 1\r\n\r\n"
        " Approximate 95 percent confidence interval 3 to 9\r\n\r\n"
        " Profile likelihood interval 4 to 8\r\n";
    const std::string section =
        " Model selection criteria.  Model selected has maximum value.\r\n\r\n"
        " Model          M(o)   M(h)\r\n Criteria    1.00   0.50\r\n\r\n\r\n"
        " Appropriate model probably is M(o)\r\n Suggested estimator: M(o).\r\n";
    for (const int blocks : {1, 200, 2000}) {
        SCOPED_TRACE(blocks);
        expectSameAsLiteral(block + testing::seeLinesWithoutEstimate(blocks) + section +
                            testing::seeLinesWithoutEstimate(blocks) +
                            " See model M(x) Model selection criteria.\r\n" + section);
    }
}

TEST(DifferentialTest, SampleListings) {
    for (const char* name : {"skinks-clean.txt", "voles-noisy.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(BRISEL_TEST_DATA) + "/" + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        expectSameAsLiteral(listingFromFileBytes(bytes));
        expectSameAsLiteral(bytes);
    }
}

}  // namespace
}  // namespace brisel::table
