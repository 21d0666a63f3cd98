// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the Win32 backend, as the user meets it under Wine or Windows: how long it takes
// to show, and for listings of 10 and 50 MB how long "Load File" and "Create Table" take and how
// long a key typed in the middle of the listing takes to show. Prints one row per figure, the
// fastest of three runs, in the table of scripts/bench.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Scintilla.h"
#include "briselmain.h"
#include "listings.h"
#include "platform/win32/win32_application.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"
#include "window_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void row(const std::string& figure, double value, const char* target, bool met) {
    std::printf("| %-52s | %10.3f | %-26s |\n", figure.c_str(), value,
                target[0] ? (std::string(target) + (met ? "  met" : "  NOT met")).c_str() : "");
}

// Lets the window handle what a command left, repaints included.
void settle(HWND window) {
    brisel::dialogs::processMessages();
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

struct Figures {
    double load = 1e9;
    double create = 1e9;
    double key = 1e9;
};

// Loads the listing through the file dialog, creates its table and types a key in the middle of
// the listing, `runs` times; keeps the fastest of each.
Figures measure(const std::filesystem::path& listing, int runs) {
    Figures best;
    HWND window = brisel::win32::windowOf(*Form1);
    for (int run = 0; run < runs; ++run) {
        Clock::time_point confirmed;
        brisel::dialogs::answerNextFileDialog([&](HWND dialog) {
            brisel::dialogs::typeFileName(dialog, listing.wstring());
            // The command's own work starts when the user confirms.
            confirmed = Clock::now();
            brisel::dialogs::press(dialog, IDOK);
        });
        Form1->B_LoadFile->click();
        settle(window);
        best.load = std::min(best.load, secondsSince(confirmed));

        auto start = Clock::now();
        Form1->B_Create->click();
        settle(window);
        best.create = std::min(best.create, secondsSince(start));

        // Where the text has to make room first.
        TMemo* area = Form1->M_CapOut;
        area->setFocus();
        HWND editor = brisel::win32::windowOf(*area);
        SendMessageW(editor, SCI_GOTOPOS, area->size() / 2, 0);
        settle(window);
        start = Clock::now();
        MSG key{editor, WM_KEYDOWN, 'X', 1, 0, {}};
        brisel::win32::dispatchMessage(key);
        brisel::dialogs::processMessages();
        UpdateWindow(editor);
        best.key = std::min(best.key, secondsSince(start));
    }
    return best;
}

}  // namespace

int main() {
    const auto started = Clock::now();
    TApplication application;
    brisel::driver::startApplication(application);
    Application->createForm(Form1);
    brisel::driver::showWindow(*Form1);
    settle(brisel::win32::windowOf(*Form1));
    const double shown = secondsSince(started);

    const auto folder = std::filesystem::temp_directory_path() / "brisel-window-bench";
    std::filesystem::create_directories(folder);
    brisel::dialogs::MessageBoxes errors;
    row("Windows build: window shown, s", shown, "< 0.5 s", shown < 0.5);
    for (const std::size_t megabytes : {10, 50}) {
        const auto listing = folder / ("listing-" + std::to_string(megabytes) + ".txt");
        if (!brisel::bench::writeRealisticListing(listing, megabytes << 20)) {
            std::fprintf(stderr, "cannot write %s\n", listing.string().c_str());
            return 1;
        }
        const Figures figures = measure(listing, 3);
        const bool last = megabytes == 50;
        const std::string size = "Windows, " + std::to_string(megabytes) + " MB listing: ";
        row(size + "Load File, s", figures.load, last ? "< 1 s" : "", figures.load < 1);
        row(size + "Create Table, s", figures.create, last ? "< 0.5 s" : "", figures.create < 0.5);
        row(size + "a key typed mid-listing, s", figures.key, last ? "< 0.02 s" : "",
            figures.key < 0.02);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (errors.count() > 0) {
        std::fprintf(stderr, "%s\n", brisel::win32::toUtf8(errors.text).c_str());
        return 1;
    }
    return 0;
}
