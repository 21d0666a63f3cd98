// SPDX-License-Identifier: GPL-3.0-or-later
// The fast scan, over a text in memory and over a listing that comes a block at a time, must give
// exactly the table and log of the step-by-step scan.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "listing_generator.h"
#include "literal_scan.h"
#include "streamed_scan.h"
#include "table/line_ends.h"
#include "table/scan.h"

namespace brisel::table {
namespace {

struct Scanned {
    std::string table;
    std::string log;
};

Scanned literalScan(const std::string& listing, const std::string& tableBefore = "") {
    TextLineList table(tableBefore), log;
    literal::scan(TextLineList(listing), table, log);
    return {table.text(), log.text()};
}

// The streaming scan given `bytes` in blocks of `blockSize` bytes, looking ahead or not.
Scanned streamed(std::string_view bytes, size_t blockSize, const std::string& tableBefore = "",
                 bool lookingAhead = false) {
    TextLineList table(tableBefore), log;
    scanInBlocks(bytes, blockSize, lookingAhead, table, log);
    return {table.text(), log.text()};
}

// The listings here hold no NUL byte, so loading them changes nothing but the line ends, which
// the scan reads alike.
void expectSameAsLiteral(const std::string& listing, const std::string& tableBefore = "",
                         std::initializer_list<size_t> blockSizes = {1, 3, 64, 4097}) {
    const Scanned expected = literalScan(listing, tableBefore);
    TextLineList fastTable(tableBefore), fastLog;
    scan(listing, fastTable, fastLog);
    ASSERT_EQ(fastTable.text(), expected.table) << "scan in memory";
    ASSERT_EQ(fastLog.text(), expected.log) << "scan in memory";
    for (const size_t blockSize : blockSizes) {
        for (const bool lookingAhead : {false, true}) {
            const Scanned stream = streamed(listing, blockSize, tableBefore, lookingAhead);
            ASSERT_EQ(stream.table, expected.table)
                << "blocks of " << blockSize << " bytes, looking ahead " << lookingAhead;
            ASSERT_EQ(stream.log, expected.log)
                << "blocks of " << blockSize << " bytes, looking ahead " << lookingAhead;
        }
    }
}

// Facts as the fast scans give them, copied out of the views they hand over.
RowFactsSink collect(std::vector<literal::RowFacts>& facts) {
    return [&facts](const RowFacts& row) {
        facts.push_back({std::string(row.row), std::string(row.model),
                         std::string(row.animalsCaptured), std::string(row.appropriateModel)});
    };
}

// The facts of each row, from the scan in memory and the streaming scan, must be those of the
// step-by-step scan, and the table must be the same as without them.
void expectSameFacts(const std::string& listing, std::initializer_list<size_t> blockSizes) {
    TextLineList literalTable, literalLog;
    std::vector<literal::RowFacts> expected;
    literal::scan(TextLineList(listing), literalTable, literalLog, expected);

    TextLineList table, log;
    std::vector<literal::RowFacts> facts;
    scan(listing, table, log, collect(facts));
    ASSERT_EQ(table.text(), literalTable.text()) << "scan in memory";
    ASSERT_EQ(facts, expected) << "scan in memory";
    for (const size_t blockSize : blockSizes) {
        TextLineList streamTable, streamLog;
        std::vector<literal::RowFacts> streamFacts;
        scanInBlocks(listing, blockSize, true, streamTable, streamLog, collect(streamFacts));
        ASSERT_EQ(streamTable.text(), literalTable.text()) << "blocks of " << blockSize;
        ASSERT_EQ(streamFacts, expected) << "blocks of " << blockSize;
    }
}

// A marker merged into an estimate line: the row takes the appropriate model named below its
// interval lines, before the next estimate line, or at the end of the listing.
TEST(DifferentialTest, RowFactsOfAMarkerOnItsEstimateLine) {
    const std::string merged =
        " Population estimate is    118 with    See model M(0) of the MonogrModel selection "
        "criteria. of trapping occasions was 10\r\n"
        " See model M(1) of eth Monograph for details.\r\n"
        " Number of trapping occasio0.41   0.62U  0.18   0.55   0.30   1.00   0.63  ns was 22\r\n"
        " See modate is 0.56\r\n"
        " Appropriate model probably is M(th)";
    const std::string estimate = "\r\n Population estimate is    120 with standard error  4.5\r\n";
    for (const std::string& listing : {merged, merged + "\r\n", merged + estimate,
                                       merged.substr(0, merged.rfind("\r\n")) + estimate +
                                           " Appropriate model probably is M(th)\r\n"}) {
        SCOPED_TRACE(listing);
        expectSameFacts(listing, {1, 7, 64, 4096});
    }
}

TEST(DifferentialTest, RowFactsOfRandomListings) {
    std::mt19937 rng(160);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        const std::string listing = testing::randomListing(rng, 1 + round % 60);
        expectSameFacts(listing, {1 + static_cast<size_t>(round % 89), 4096});
    }
}

// The line above a "See " line and the statement above an estimate line may lie in the block
// before, wherever the blocks meet.
TEST(DifferentialTest, RowFactsAtEveryBlockBoundary) {
    const std::string listing =
        " Number of animals captured, M(t+1), was   173\r\n"
        " Population estimation under model M(th), estimator of Chao, Lee and Jeng.\r"
        " See Chao, Lee, and Jeng (1992) for details.\n"
        " Number of animals captured, M(t+1), was   50\r\n\r\n"
        " Population estimate is    55 with standard error 2\r\n\r\n"
        " 95% confidence interval   52 to   61\r\n"
        " See model M(h) of the Monograph for details.\r\n"
        " Population estimate is    60 with standard error 2\r\n";
    for (size_t cut = 0; cut <= listing.size(); ++cut) {
        SCOPED_TRACE(cut);
        TextLineList table, log;
        std::vector<literal::RowFacts> facts;
        StreamingScan scan(table, log, collect(facts));
        scan.add(std::string_view(listing).substr(0, cut));
        scan.add(std::string_view(listing).substr(cut));
        scan.finish();
        ASSERT_EQ(facts.size(), 2u);
        EXPECT_EQ(facts[0].model, "M(th)");
        EXPECT_EQ(facts[0].animalsCaptured, "50");
        EXPECT_EQ(facts[1].model, "M(h)");
        EXPECT_EQ(facts[1].animalsCaptured, "50");
    }
    expectSameFacts(listing, {1, 2, 3, 7});
}

TEST(DifferentialTest, RandomListings) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const std::string listing = testing::randomListing(rng, 1 + round % 60);
        // Every round a different small block size besides the fixed ones.
        const size_t blockSize = 1 + static_cast<size_t>(round % 97);
        expectSameAsLiteral(listing, "", {blockSize, 4096, size_t{128} << 10});
        if (round % 7 == 0) expectSameAsLiteral(listing, "typed without a break", {5});
    }
}

// Every place where one block can end and the next begin, in a listing holding each piece that
// the scan reacts to, line breaks of every kind and a line longer than lines are read.
TEST(DifferentialTest, BlockBoundaryAtEveryOffset) {
    std::mt19937 rng(7);
    std::string listing = testing::randomListing(rng, 30);
    listing.insert(listing.size() / 2,
                   std::string(maxLineLength + 10, 'x') + " See model M(q)\r\n");
    listing += "\r\n\r\r\n\n\r";
    const Scanned expected = literalScan(listing);
    for (size_t cut = 0; cut <= listing.size(); ++cut) {
        SCOPED_TRACE(cut);
        TextLineList table, log;
        StreamingScan scan(table, log);
        scan.add(std::string_view(listing).substr(0, cut));
        scan.add(std::string_view(listing).substr(cut));
        scan.finish();
        ASSERT_EQ(table.text(), expected.table);
        ASSERT_EQ(log.text(), expected.log);
    }
}

TEST(DifferentialTest, SeeLinesThatNeverReachAnEstimate) {
    for (const int blocks : {1, 2, 15, 16, 17, 500}) {
        SCOPED_TRACE(blocks);
        expectSameAsLiteral(testing::seeLinesWithoutEstimate(blocks));
        expectSameAsLiteral(testing::seeLinesWithoutEstimate(blocks) +
                            " Population estimate is 5 with standard error 1\r\n");
        expectSameAsLiteral(testing::seeLinesWithoutEstimate(blocks) + "See this\r\n",
                            "typed without a break");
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

// The text of an estimate line is found in blocks of any size, wherever it stands across them.
TEST(DifferentialTest, EstimatePhraseFoundAcrossBlocks) {
    const std::string phrase = "opulation estimate is";
    for (size_t before = 0; before < 30; ++before) {
        const std::string bytes = std::string(before, 'x') + phrase + "yy";
        for (size_t blockSize = 1; blockSize <= bytes.size(); ++blockSize) {
            SCOPED_TRACE(std::to_string(before) + " bytes before, blocks of " +
                         std::to_string(blockSize));
            EstimatePhraseSearch search, cutSearch;
            bool found = false, foundCut = false;
            for (size_t at = 0; at < bytes.size(); at += blockSize) {
                found = search.add(std::string_view(bytes).substr(at, blockSize));
                // Without its last character the text is not there.
                foundCut =
                    cutSearch.add(std::string_view(bytes)
                                      .substr(0, before + phrase.size() - 1)
                                      .substr(std::min(at, before + phrase.size() - 1), blockSize));
            }
            EXPECT_TRUE(found);
            EXPECT_FALSE(foundCut);
        }
    }
}

// Blocks that wait long for their estimate line, and a label repeated many times over while they
// wait: the rows all come, in order, once the estimate line is there.
TEST(DifferentialTest, ManyBlocksWaitingForOneEstimateLine) {
    const std::string estimate =
        " Population estimate is 5 with standard error 1\r\n\r\n"
        " Approximate 95 percent confidence interval 3 to 9\r\n\r\n"
        " Profile likelihood interval 4 to 8\r\n";
    std::string repeated;
    for (int i = 0; i < 1000; ++i) repeated += " See model M(o)\r\n filler\r\n";
    const std::string section =
        " Model selection criteria.\r\n\r\n M(o) M(h)\r\n 1.00 0.50\r\n\r\n\r\n x\r\n y\r\n";
    expectSameAsLiteral(testing::seeLinesWithoutEstimate(1000) + section +
                            testing::seeLinesWithoutEstimate(40) + repeated + estimate +
                            testing::seeLinesWithoutEstimate(3) + estimate,
                        "", {7, 4096});
}

// Each "See " line comes before the interval lines of the estimate above it are there, so some
// row always waits, for thousands of rows.
TEST(DifferentialTest, RowsThatOverlapWithoutEnd) {
    std::string listing;
    for (int i = 0; i < 5000; ++i) {
        listing += " See model M(" + std::to_string(i) + ") of a long list of models\r\n";
        listing += " Population estimate is " + std::to_string(i) + " with standard error 1\r\n";
        listing += " 95% confidence interval " + std::to_string(i) + " to 9\r\n";
    }
    expectSameAsLiteral(listing, "", {1, 100, 4096});
}

TEST(DifferentialTest, SampleListings) {
    for (const char* name : {"skinks-clean.txt", "voles-noisy.txt", "awkward-lines.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(BRISEL_TEST_DATA) + "/" + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        expectSameAsLiteral(listingFromFileBytes(bytes), "", {1, 100, 4096});
        expectSameAsLiteral(bytes, "", {1, 100, 4096});
        expectSameFacts(bytes, {1, 100, 4096});
    }
}

// The converter reads the bytes of a file: everything from the first NUL byte on is dropped, in
// whichever block it stands.
TEST(DifferentialTest, StreamStopsAtTheFirstNulByte) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = testing::randomListing(rng, 30);
        const size_t nul = static_cast<size_t>(rng()) % (bytes.size() + 1);
        bytes.insert(nul, 1, '\0');
        bytes += testing::randomListing(rng, 10);
        const Scanned expected = literalScan(listingFromFileBytes(bytes));
        for (const size_t blockSize : {1, 13, 4096}) {
            const Scanned stream = streamed(bytes, blockSize);
            ASSERT_EQ(stream.table, expected.table) << "blocks of " << blockSize;
            ASSERT_EQ(stream.log, expected.log) << "blocks of " << blockSize;
        }
    }
}

}  // namespace
}  // namespace brisel::table
