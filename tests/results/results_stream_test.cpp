// SPDX-License-Identifier: GPL-3.0-or-later
// The exports written as a scan finds the rows are those of the whole table read afterwards,
// byte for byte: in one pass and in small pieces, whose facts come some rows later.
#include "results/results_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "listing_generator.h"
#include "results/writers.h"
#include "table/convert.h"
#include "table/pieces.h"

namespace brisel::results {
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Way { onePass, smallPieces };

// The CSV and the workbook of `listing` as brisel-table writes them, rows as they are found.
std::pair<std::string, std::string> streamed(const std::string& listing, Way way) {
    std::string csv;
    std::string workbook;
    const auto csvOut = csvWriter([&csv](std::string_view bytes) { csv += bytes; });
    const auto workbookOut =
        workbookWriter([&workbook](std::string_view bytes) { workbook += bytes; });
    for (NumbersWriter* writer : {csvOut.get(), workbookOut.get()}) {
        ResultsStream stream(*writer, "site");
        table::TextLineList log;
        const table::RowFactsSink facts = [&stream](const table::RowFacts& row) {
            stream.take(row);
        };
        if (way == Way::onePass) {
            table::scan(listing, stream, log, facts);
        } else {
            table::PieceSizes sizes;
            sizes.piece = 512;
            sizes.block = 97;
            sizes.threads = 3;
            table::scanTextInPieces(listing, stream, log, facts, sizes);
        }
        stream.finish();
        writer->finish();
    }
    return {csv, workbook};
}

// The same read from the whole table and the facts of its rows.
std::pair<std::string, std::string> readWhole(const std::string& listing) {
    std::vector<ListingRow> rows;
    const std::string table = table::convertListing(listing, [&rows](const table::RowFacts& facts) {
                                  rows.push_back(listingRowOf(facts));
                              }).table;
    const std::vector<NamedResults> runs = {{"site", readTable(table, rows)}};
    return {csvBytes(runs), workbookBytes(runs)};
}

TEST(ResultsStreamTest, SameExportsAsTheWholeTable) {
    std::vector<std::pair<std::string, std::string>> listings = {
        {"example", fileBytes(BRISEL_EXAMPLES "/chipmunks.txt")},
        {"two analyses", fileBytes(BRISEL_TEST_DATA "/two-analyses.txt")},
        {"awkward lines", fileBytes(BRISEL_TEST_DATA "/awkward-lines.txt")},
        {"tabs for blanks",
         std::regex_replace(fileBytes(BRISEL_EXAMPLES "/chipmunks.txt"), std::regex("  +"), "\t")},
        {"empty", ""},
    };
    std::mt19937 rng(3232);
    for (int round = 0; round < 40; ++round) {
        listings.emplace_back("generated " + std::to_string(round),
                              round % 2 == 0 ? table::testing::randomRuns(rng, 6)
                                             : table::testing::randomListing(rng, 60));
    }
    for (const auto& [name, listing] : listings) {
        SCOPED_TRACE(name);
        const auto expected = readWhole(listing);
        for (const Way way : {Way::onePass, Way::smallPieces}) {
            SCOPED_TRACE(way == Way::onePass ? "one pass" : "small pieces");
            const auto [csv, workbook] = streamed(listing, way);
            EXPECT_EQ(csv, expected.first);
            EXPECT_TRUE(workbook == expected.second) << "the workbooks differ";
        }
    }
}

}  // namespace
}  // namespace brisel::results
