// SPDX-License-Identifier: GPL-3.0-or-later
// A listing cut into pieces that are scanned apart, one after the other or several at once, must
// give exactly the table and log of one scan of the whole listing.
#include "table/pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "listing_generator.h"
#include "literal_scan.h"
#include "piece_scan.h"
#include "table/cuts.h"
#include "table/line_ends.h"
#include "table/scan.h"

namespace brisel::table {
namespace {

using Nul = StreamingScan::Nul;

struct Scanned {
    std::string table;
    std::string log;
    std::vector<literal::RowFacts> facts;
    bool operator==(const Scanned&) const = default;
};

Scanned literalScan(const std::string& listing, const std::string& tableBefore = "") {
    TextLineList table(tableBefore), log;
    std::vector<literal::RowFacts> facts;
    literal::scan(TextLineList(listing), table, log, facts);
    return {table.text(), log.text(), facts};
}

// Facts as the scans give them, copied out of the views they hand over.
RowFactsSink collect(std::vector<literal::RowFacts>& facts) {
    return [&facts](const RowFacts& row) {
        facts.push_back({std::string(row.row), std::string(row.model),
                         std::string(row.animalsCaptured), std::string(row.appropriateModel)});
    };
}

// Whether rows' facts are asked for: cuts found without them do not know M(t+1).
enum class Facts { unasked, asked };

// What is compared: the facts only where they were asked for.
Scanned withFacts(Scanned scanned, Facts facts) {
    if (facts == Facts::unasked) scanned.facts.clear();
    return scanned;
}

Scanned scanAtCuts(std::string_view listing, const std::vector<Cut>& cuts, Facts asked,
                   const std::string& tableBefore = "") {
    TextLineList table(tableBefore), log;
    std::vector<literal::RowFacts> facts;
    brisel::table::scanAtCuts(listing, cuts, table, log,
                              asked == Facts::asked ? collect(facts) : RowFactsSink());
    return {table.text(), log.text(), facts};
}

Scanned inPieces(const std::string& listing, const PieceSizes& sizes, Nul nul, Facts asked,
                 const std::string& tableBefore = "") {
    TextLineList table(tableBefore), log;
    std::vector<literal::RowFacts> facts;
    const RowFactsSink sink = asked == Facts::asked ? collect(facts) : RowFactsSink();
    if (nul == Nul::isText) {
        scanTextInPieces(listing, table, log, sink, sizes);
    } else {
        FileBytes bytes(listing);
        scanFileInPieces(bytes, table, log, sink, sizes);
    }
    return {table.text(), log.text(), facts};
}

TEST(Cuts, FoundOnlyWhereNoRuleReachesAcross) {
    const std::string see = " See model M(t) of the guide\r\n";
    const std::string filler = " Number of trapping occasions was 11\r\n";
    const std::string estimate =
        " Population estimate is    118 with standard error      6.2841\r\n";
    const std::string intervals =
        "\r\n 95% confidence interval   105 to   140\r\n\r\n Likelihood interval   104 to   "
        "139\r\n";
    const std::string marker = " Model selection criteria.\r\n";
    const std::string after = " after\r\n";
    const std::string block = see + filler + filler + estimate + intervals;
    struct Case {
        const char* name;
        std::string listing;
        std::optional<std::string> label;  // none: no cut
        size_t from = 0;
    };
    const Case cases[] = {
        {"a block as the analysis prints it", see + filler + filler + estimate + intervals + after,
         "M(t) of the guide"},
        {"the label of the removal model",
         " See model M(bh), the generalized removal model, of the Monograph.\r\n" + filler +
             filler + estimate + intervals + after,
         "M(bh) of the Monograph."},
        {"the label of a block that repeats the one before", block + block + after,
         "M(t) of the guide", block.size()},
        {"the \"See \" line only two lines above its estimate line",
         see + filler + estimate + intervals + after, std::nullopt},
        {"a \"See this\" line",
         " See this. See model M(t)\r\n" + filler + filler + estimate + intervals + after,
         std::nullopt},
        {"an estimate line without a number",
         see + filler + filler + " Population estimate is 118\r\n" + intervals + after,
         std::nullopt},
        {"an estimate line between the block and the cut's",
         see + filler + estimate + filler + estimate + intervals + after, std::nullopt},
        {"a marker between the block and its estimate line",
         see + marker + filler + filler + estimate + intervals + after, std::nullopt},
        {"a marker among the lines the cut's section would copy",
         see + filler + filler + marker + filler + filler + estimate + intervals + after,
         std::nullopt},
        {"a \"See \" line among the interval lines",
         see + filler + filler + estimate + "\r\n" + see + "\r\n Likelihood interval 1 to 2\r\n" +
             after,
         std::nullopt},
        {"a marker on the likelihood line",
         see + filler + filler + estimate + "\r\n 95% confidence interval 1 to 2\r\n\r\n" + marker +
             after,
         std::nullopt},
        {"nothing after the block", see + filler + filler + estimate + intervals, std::nullopt},
        {"a line longer than the lines read",
         see + std::string(5000, 'x') + "\r\n" + filler + estimate + intervals + after,
         std::nullopt},
        {"no \"See \" line", filler + filler + filler + estimate + intervals + after, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Cut> cut = findCut(c.listing, c.from, c.listing.size(), true);
        ASSERT_EQ(cut.has_value(), c.label.has_value());
        if (!cut) continue;
        EXPECT_EQ(cut->previousLabel, *c.label);
        EXPECT_EQ(c.listing.substr(cut->offset), after);
        EXPECT_EQ(scanAtCuts(c.listing, {*cut}, Facts::unasked),
                  withFacts(literalScan(c.listing), Facts::unasked));
    }
    // A window that begins part-way down a line knows nothing of that line.
    const std::string listing = block + after;
    EXPECT_TRUE(findCut(listing, 0, listing.size(), true));
    EXPECT_FALSE(findCut(std::string_view(listing).substr(1), 0, listing.size(), false));
    EXPECT_TRUE(findCut("\n" + listing, 0, listing.size(), false));
}

// Pieces cut at each cut found from every line of many small listings, one cut at a time and
// all of them at once.
TEST(Cuts, PiecesCutAtEveryLineGiveTheTableOfOnePass) {
    std::mt19937 rng(20261216);
    size_t cutsTried = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::string listing =
            round % 4 == 3 ? testing::randomListing(rng, 40) : testing::randomRuns(rng, 12);
        const std::string tableBefore = round % 5 == 0 ? "typed without a break" : "";
        for (const Facts facts : {Facts::unasked, Facts::asked}) {
            SCOPED_TRACE(facts == Facts::asked ? "with facts" : "without facts");
            const Scanned expected = withFacts(literalScan(listing, tableBefore), facts);
            const std::vector<Cut> cuts = cutsFromEveryLine(listing, facts == Facts::asked);
            for (const Cut& cut : cuts) {
                SCOPED_TRACE("cut at " + std::to_string(cut.offset));
                ASSERT_EQ(scanAtCuts(listing, {cut}, facts, tableBefore), expected);
            }
            ASSERT_EQ(scanAtCuts(listing, cuts, facts, tableBefore), expected) << "cut everywhere";
            cutsTried += cuts.size();
        }
    }
    // The listings must offer the cuts that this test is about.
    EXPECT_GT(cutsTried, 1000u);
}

TEST(Cuts, SampleListingsCutAtEveryLine) {
    for (const char* name : {"skinks-clean.txt", "voles-noisy.txt", "awkward-lines.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(BRISEL_TEST_DATA) + "/" + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        const std::string listing = listingFromFileBytes(bytes);
        const Scanned expected = literalScan(listing);
        const std::vector<Cut> cuts = cutsFromEveryLine(listing, true);
        // A listing as the analysis prints it can be cut after every estimate block but the last.
        if (std::string_view(name) == "skinks-clean.txt") {
            EXPECT_GE(cuts.size(), 7u);
        }
        for (const Cut& cut : cuts) {
            SCOPED_TRACE("cut at " + std::to_string(cut.offset));
            ASSERT_EQ(scanAtCuts(listing, {cut}, Facts::asked), expected);
        }
        ASSERT_EQ(scanAtCuts(listing, cuts, Facts::asked), expected) << "cut everywhere";
    }
}

// The whole run: pieces of every size, one or several threads, a text in memory and a file read
// a block at a time.
TEST(Pieces, GiveTheTableOfOnePass) {
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::string listing = round % 3 == 2 ? testing::randomListing(rng, 60)
                                                   : testing::randomRuns(rng, 10 + round % 50);
        const std::string tableBefore = round % 7 == 0 ? "typed without a break" : "";
        const Scanned expected = literalScan(listing, tableBefore);
        PieceSizes sizes;
        sizes.piece = 1 + static_cast<size_t>(rng() % 400);
        sizes.block = 1 + static_cast<size_t>(rng() % 300);
        sizes.waiting = static_cast<size_t>(rng() % 8000);
        sizes.threads = 1 + round % 4;
        SCOPED_TRACE("pieces of " + std::to_string(sizes.piece) + ", blocks of " +
                     std::to_string(sizes.block) + ", " + std::to_string(sizes.threads) +
                     " threads");
        const Facts facts = round % 2 == 0 ? Facts::asked : Facts::unasked;
        ASSERT_EQ(inPieces(listing, sizes, Nul::isText, facts, tableBefore),
                  withFacts(expected, facts))
            << "text";
        ASSERT_EQ(inPieces(listing, sizes, Nul::endsListing, facts, tableBefore),
                  withFacts(expected, facts))
            << "file";
    }
}

// A NUL byte ends a file's listing in whichever piece it stands; the pieces after it, scanned
// meanwhile, write nothing.
TEST(Pieces, FileEndsAtTheFirstNulByte) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = testing::randomRuns(rng, 40);
        bytes.insert(static_cast<size_t>(rng()) % (bytes.size() + 1), 1, '\0');
        bytes += testing::randomRuns(rng, 10);
        const Scanned expected = literalScan(listingFromFileBytes(bytes));
        PieceSizes sizes;
        sizes.piece = 1 + static_cast<size_t>(rng() % 300);
        sizes.threads = 1 + round % 3;
        ASSERT_EQ(inPieces(bytes, sizes, Nul::endsListing, Facts::asked), expected);
    }
}

// Rows that wait for an estimate line that never comes are dropped once the rest of the listing
// is seen to hold none, in whichever piece they wait. Too many for the step-by-step scan, which
// is quadratic here: the one scan checked against it elsewhere serves.
TEST(Pieces, SeeLinesThatNeverReachAnEstimate) {
    std::mt19937 rng(9);
    const std::string waiting = testing::seeLinesWithoutEstimate(40000);
    for (const std::string& listing :
         {waiting, testing::randomRuns(rng, 30) + waiting,
          testing::randomRuns(rng, 30) + waiting + testing::randomRuns(rng, 30)}) {
        PieceSizes sizes;
        sizes.piece = 64 << 10;
        sizes.threads = 2;
        TextLineList table, log;
        std::vector<literal::RowFacts> facts;
        scan(listing, table, log, collect(facts));
        const Scanned expected{table.text(), log.text(), facts};
        EXPECT_EQ(inPieces(listing, sizes, Nul::isText, Facts::asked), expected);
        EXPECT_EQ(inPieces(listing, sizes, Nul::endsListing, Facts::asked), expected);
    }
}

// A table that fails part-way ends the scan with its error, on every thread, and nothing more is
// written after it.
TEST(Pieces, AFailingTableEndsTheScan) {
    class FailingTable final : public LineList {
    public:
        explicit FailingTable(int linesBeforeFailing) : m_left(linesBeforeFailing) {}
        int count() const override { return m_lines.count(); }
        Text get(int index) const override { return m_lines.get(index); }
        void append(std::string_view line) override {
            if (m_left-- <= 0) throw std::runtime_error("the disk is full");
            m_lines.append(line);
        }
        void clear() override { m_lines.clear(); }
        const std::string& text() const { return m_lines.text(); }

    private:
        int m_left;
        TextLineList m_lines;
    };
    std::mt19937 rng(11);
    const std::string listing = testing::randomRuns(rng, 400);
    const Scanned whole = literalScan(listing);
    for (const int linesBeforeFailing : {0, 1, 50, 500}) {
        for (const unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::to_string(linesBeforeFailing) + " lines, " + std::to_string(threads) +
                         " threads");
            FailingTable table(linesBeforeFailing);
            TextLineList log;
            PieceSizes sizes;
            sizes.piece = 500;
            sizes.threads = threads;
            EXPECT_THROW(scanTextInPieces(listing, table, log, {}, sizes), std::runtime_error);
            EXPECT_TRUE(whole.table.starts_with(table.text()));
        }
    }
}

// Memory that runs short on a helper thread costs that thread, not the listing; the caller's
// thread, running short, goes on alone; only when it runs short alone does the scan fail. Each
// way gives the table of one pass, whichever pieces the threads held when memory ran out.
TEST(Pieces, MemoryRunningShortCostsThreadsNotTheListing) {
    // A listing file whose reads run out of memory: on the helpers' threads or on the caller's,
    // at one read or at every read from it on, reads counted on the threads named.
    class ShortOfMemory final : public ListingBytes {
    public:
        enum class Where { helpers, caller };
        ShortOfMemory(std::string_view bytes, Where where, int failingRead, bool fromThenOn)
            : m_bytes(bytes),
              m_where(where),
              m_failingRead(failingRead),
              m_fromThenOn(fromThenOn) {}
        std::uint64_t size() const override { return m_bytes.size(); }
        std::string_view read(std::uint64_t offset, std::span<char> buffer) override {
            const bool onCaller = std::this_thread::get_id() == m_caller;
            if (onCaller == (m_where == Where::caller)) {
                const int read = m_reads++;
                if (read == m_failingRead || (m_fromThenOn && read > m_failingRead))
                    throw std::bad_alloc();
            }
            return m_bytes.read(offset, buffer);
        }

    private:
        FileBytes m_bytes;
        Where m_where;
        int m_failingRead;
        bool m_fromThenOn;
        const std::thread::id m_caller = std::this_thread::get_id();
        std::atomic<int> m_reads{0};
    };
    using Where = ShortOfMemory::Where;
    struct Case {
        const char* name;
        Where where;
        int failingRead;
        bool fromThenOn;
        size_t piece;
        bool fails;
    };
    // The caller's first block is read before any helper starts: from the third read on, there
    // are helpers to let go of. In a first piece of 20000 bytes, the caller's twentieth read
    // comes after it passed lines on, which it skips when it scans the piece again.
    const Case cases[] = {
        {"no helper can read", Where::helpers, 0, true, 700, false},
        {"a helper's first read", Where::helpers, 0, false, 700, false},
        {"a helper's fourth read", Where::helpers, 3, false, 700, false},
        {"a helper's twentieth read", Where::helpers, 19, false, 700, false},
        {"helpers' reads from the tenth on", Where::helpers, 9, true, 700, false},
        {"the caller's third read", Where::caller, 2, false, 700, false},
        {"the caller's twentieth read", Where::caller, 19, false, 20000, false},
        {"the caller's reads from the third on", Where::caller, 2, true, 700, true},
        {"the caller's first read, a scan of one thread", Where::caller, 0, false, 700, true},
    };
    std::mt19937 rng(23);
    const std::string listing = testing::randomRuns(rng, 400);
    const Scanned whole = literalScan(listing);
    for (const Case& c : cases) {
        for (const unsigned threads : {2u, 4u, 8u}) {
            for (const Facts asked : {Facts::unasked, Facts::asked}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads" +
                             (asked == Facts::asked ? ", facts asked" : ""));
                ShortOfMemory bytes(listing, c.where, c.failingRead, c.fromThenOn);
                TextLineList table, log;
                std::vector<literal::RowFacts> facts;
                PieceSizes sizes;
                sizes.piece = c.piece;
                sizes.block = 300;
                sizes.waiting = 3000;
                // Pieces pass their lines on part-way, also those that are given back later.
                sizes.handOver = 200;
                sizes.threads = threads;
                const auto scanPieces = [&] {
                    scanFileInPieces(bytes, table, log,
                                     asked == Facts::asked ? collect(facts) : RowFactsSink(),
                                     sizes);
                };
                if (c.fails) {
                    EXPECT_THROW(scanPieces(), std::bad_alloc);
                    EXPECT_TRUE(whole.table.starts_with(table.text()));
                } else {
                    scanPieces();
                    EXPECT_EQ((Scanned{table.text(), log.text(), facts}), withFacts(whole, asked));
                }
            }
        }
    }
}

// While the table is not taken, the listing is read no further than the few pieces that may wait
// in memory: a listing of any size needs bounded memory.
TEST(Pieces, ReadNoFurtherAheadThanAFewPieces) {
    class SlowTable final : public LineList {
    public:
        explicit SlowTable(const FileBytes& listing) : m_listing(listing) {}
        int count() const override { return m_lines.count(); }
        Text get(int) const override { return {}; }
        void append(std::string_view line) override {
            if (m_lines.count() == 0) {
                // The others go on as far as they may meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                m_readAtFirstLine = m_listing.furthestRead();
            }
            m_lines.append(line);
        }
        void clear() override { m_lines.clear(); }
        std::uint64_t readAtFirstLine() const { return m_readAtFirstLine; }

    private:
        const FileBytes& m_listing;
        TextLineList m_lines;
        std::uint64_t m_readAtFirstLine = 0;
    };
    std::string listing;
    std::mt19937 rng(13);
    while (listing.size() < (size_t{8} << 20)) listing += testing::randomRuns(rng, 100);
    FileBytes bytes(listing);
    SlowTable table(bytes);
    TextLineList log;
    PieceSizes sizes;
    sizes.piece = 128 << 10;
    sizes.threads = 3;
    scanFileInPieces(bytes, table, log, {}, sizes);
    // Each thread's piece, one finished piece, and the reach of a cut's search beyond them.
    EXPECT_LE(table.readAtFirstLine(), (sizes.threads + 2) * sizes.piece + (256 << 10));
    EXPECT_EQ(table.count(), TextLineList(literalScan(listing).table).count());
}

}  // namespace
}  // namespace brisel::table
