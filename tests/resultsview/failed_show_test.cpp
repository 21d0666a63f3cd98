// SPDX-License-Identifier: GPL-3.0-or-later
// The results window's model when memory runs out part way through a show, at each allocation
// in turn: the show fails, the model shows either what it showed before or nothing, never the
// rows of one table beside the sections of another, and the next show is whole. The program
// counts its allocations itself, so that the one that fails is chosen, not left to chance.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "resultsview/results_model.h"
#include "table/convert.h"

namespace {

// How many allocations may still succeed; below zero, all of them.
std::atomic<long> allocationsLeft{-1};

}  // namespace

void* operator new(std::size_t size) {
    if (allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) <= 0) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace brisel::resultsview {
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// All that a view shows of the model.
std::string shown(const ResultsModel& model) {
    std::string text = model.summary() + "\n";
    for (std::size_t section = 0; section < model.sectionCount(); ++section)
        text += model.sectionName(section) + "\n";
    for (std::size_t row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < ResultsModel::columnCount; ++column)
            text += model.cell(row, column).text + "\t";
        const auto section = model.sectionOfRow(row);
        text += section ? std::to_string(*section) : "-";
        EXPECT_TRUE(!section || *section < model.sectionCount()) << row;
        text += "\n";
    }
    text += std::to_string(model.shownChart().size());
    return text;
}

TEST(ResultsModelFailedShow, ShowsWhatItShowedBeforeOrNothingAndTheNextShowIsWhole) {
    const std::string before = fileBytes(BRISEL_EXAMPLES "/chipmunks.txt");
    const std::string listing = fileBytes(BRISEL_TEST_DATA "/two-analyses.txt");
    const std::string beforeTable = table::convertListing(before).table;
    const std::string table = table::convertListing(listing).table;
    ResultsModel fresh;
    fresh.show(table, listing, "two-analyses.txt");
    const std::string whole = shown(fresh);
    const std::string nothing = shown(ResultsModel());

    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        ResultsModel model;
        model.show(beforeTable, before, "chipmunks.txt");
        const std::string earlier = shown(model);
        allocationsLeft = allowed;
        bool failed = false;
        try {
            model.show(table, listing, "two-analyses.txt");
        } catch (const std::exception&) {
            failed = true;
        }
        allocationsLeft = -1;
        if (!failed) {
            EXPECT_EQ(shown(model), whole);
            break;
        }
        ++failures;
        SCOPED_TRACE("allocation " + std::to_string(allowed) + " failed");
        const std::string afterFailure = shown(model);
        EXPECT_TRUE(afterFailure == earlier || afterFailure == nothing) << afterFailure;
        model.show(table, listing, "two-analyses.txt");
        EXPECT_EQ(shown(model), whole);
    }
    // The show allocates, so that some of its allocations were made to fail.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace brisel::resultsview
