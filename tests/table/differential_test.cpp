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
