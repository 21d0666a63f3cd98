// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long the Win32 results window takes to open on a table of 1,000 estimate rows,
// drawn on screen, and to follow an edit of that table: results_window_bench LISTING
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "briselmain.h"
#include "platform/win32/win32_results_window.h"
#include "win32_dialogs.h"
#include "window_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LISTING\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string listing{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    TApplication application;
    windowDriver::startApplication(application);
    Application->createForm(Form1);
    windowDriver::showWindow(*Form1);
    windowDriver::setClipboardText(listing);
    Form1->B_Paste->click();
    if (Form1->B_Create->enabled()) Form1->B_Create->click();
    // The listing's table with its last estimate row repeated up to 1,000 rows.
    std::string table(Form1->M_Table->Lines->text());
    const brisel::results::Results shown = brisel::results::readTable(table);
    std::string row;
    for (const auto& estimate : shown.rows)
        if (estimate.parsed) row = estimate.line;
    std::size_t rows = 0;
    for (const auto& estimate : shown.rows) rows += estimate.parsed ? 1 : 0;
    for (; rows < 1000; ++rows) table += row + "\r\n";
    Form1->M_Table->Lines->setText(table);
    win32Dialogs::processMessages();

    std::vector<double> opening, following;
    for (int run = 0; run < 5; ++run) {
        HWND window = FindWindowW(win32Platform::resultsClassName, nullptr);
        if (window) ShowWindow(window, SW_HIDE);
        const Clock::time_point start = Clock::now();
        Form1->B_Results->click();
        window = FindWindowW(win32Platform::resultsClassName, nullptr);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        opening.push_back(millisecondsSince(start));

        // An edit as the main window follows it once the typing pauses: the table read again,
        // the list and the chart drawn again.
        TResultsWindow::Impl* results = TResultsWindow::Impl::of(window);
        table += "typed note\r\n";
        const Clock::time_point edited = Clock::now();
        results->show(table, Form1->M_CapOut->Lines->text(), "");
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        following.push_back(millisecondsSince(edited));
    }
    std::printf("results window, %zu rows: opens in %.1f ms, follows an edit in %.1f ms "
                "(medians of 5)\n",
                rows, median(opening), median(following));
    return 0;
}
