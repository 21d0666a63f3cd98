// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long the results window takes, drawn on screen, on every backend alike:
// results_window_bench LISTING [COPIES]. The listing (one analysis, say) is repeated COPIES
// times (10,000 by default): the results window opened on its table, Create Table run again
// with the window open, the window closed and opened again on the listing alone, and Create
// Table of a large listing with the window open on the small one (the window then takes the
// rows from Create Table's scan). Then the window on a table of 1,000 estimate rows. Each
// figure is the median of three runs, printed beside its target; the window's first opening,
// when nothing of it is made yet, is printed too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "briselmain.h"
#include "window_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Puts `listing` in the listing area, empties the table and log areas as a paste does, and
// creates its table.
void createTable(const std::string& listing) {
    Form1->M_CapOut->Lines->setText(listing);
    Form1->M_Table->Lines->clear();
    Form1->M_Log->Lines->clear();
    Form1->B_Create->setEnabled(true);
    Form1->B_Create->click();
}

double openResults() {
    const Clock::time_point start = Clock::now();
    Form1->B_Results->click();
    brisel::driver::drawResultsWindow();
    return secondsSince(start);
}

constexpr int runs = 3;

// Everything the window does with 10,000 sections takes less than this.
constexpr double targetSeconds = 0.5;

const char* verdict(double seconds) { return seconds < targetSeconds ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s LISTING [COPIES]\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string listing{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
    const int copies = argc == 3 ? std::stoi(argv[2]) : 10000;
    std::string large;
    large.reserve(listing.size() * static_cast<std::size_t>(copies));
    for (int copy = 0; copy < copies; ++copy) large += listing;
    const std::string longer = large + listing;

    TApplication application;
    brisel::driver::startApplication(application);
    Application->createForm(Form1);
    brisel::driver::showWindow(*Form1);

    std::vector<double> opening, creatingAlone, creating, reopening, creatingOther;
    std::size_t sections = 0;
    for (int run = 0; run < runs; ++run) {
        // Create Table without the window, to tell its own time from the window's.
        const Clock::time_point alone = Clock::now();
        createTable(large);
        creatingAlone.push_back(secondsSince(alone));
        opening.push_back(openResults());
        sections = brisel::driver::resultsView().sections.size();
        // Create Table again with the window open: the window follows the new table.
        const Clock::time_point created = Clock::now();
        createTable(large);
        brisel::driver::drawResultsWindow();
        creating.push_back(secondsSince(created));
        // Closed, then opened on the next, small listing.
        brisel::driver::closeResultsWindow();
        createTable(listing);
        reopening.push_back(openResults());
        // The window open on the small listing: Create Table of a large one that it has not
        // read, one copy longer, so that the next run's window reads the first one anew.
        const Clock::time_point other = Clock::now();
        createTable(longer);
        brisel::driver::drawResultsWindow();
        creatingOther.push_back(secondsSince(other));
        brisel::driver::closeResultsWindow();
    }
    std::printf("results window, %d copies of the listing (%zu sections, %.0f MB):\n", copies,
                sections, static_cast<double>(large.size()) / 1e6);
    std::printf("  opens in %.3f s, the first time in %.3f s (target < %.1f s: %s)\n",
                median(opening), opening.front(), targetSeconds,
                verdict(std::max(median(opening), opening.front())));
    // What the window adds to Create Table, beside the whole, which the table's own work
    // (setting 64 MB of listing, scanning it) is most of.
    const double alone = median(creatingAlone);
    std::printf(
        "  Create Table with the window open, window drawn: %.3f s, %.3f s more than the %.3f s "
        "without the window (target for what the window adds < %.1f s: %s)\n",
        median(creating), median(creating) - alone, alone, targetSeconds,
        verdict(median(creating) - alone));
    std::printf(
        "  Create Table with the window open on another listing, window drawn: %.3f s, %.3f s "
        "more than without the window (target for what the window adds < %.1f s: %s)\n",
        median(creatingOther), median(creatingOther) - alone, targetSeconds,
        verdict(median(creatingOther) - alone));
    std::printf("  closed, then opened on the listing alone: %.3f s (target < %.1f s: %s)\n",
                median(reopening), targetSeconds, verdict(median(reopening)));

    // 1,000 estimate rows: the listing's table with its last estimate row repeated.
    createTable(listing);
    std::string table(Form1->M_Table->Lines->text());
    const std::string rowEnd = "\r\n";
    const std::size_t last = table.rfind(rowEnd, table.size() - rowEnd.size() - 1);
    const std::string row = table.substr(last + rowEnd.size());
    for (int rows = 0; rows < 1000; ++rows) table += row;
    Form1->M_Table->Lines->setText(table);
    std::vector<double> thousand;
    std::size_t rows = 0;
    for (int run = 0; run < runs; ++run) {
        thousand.push_back(openResults());
        rows = brisel::driver::resultsView().rows.size();
        brisel::driver::closeResultsWindow();
    }
    std::printf("results window, a table of %zu rows: opens in %.3f s (medians of %d runs)\n", rows,
                median(thousand), runs);
    return 0;
}
