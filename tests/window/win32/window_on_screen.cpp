// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the real main window with a listing's table and the results window, and checks that both
// stand whole inside the work area of their monitor, at whatever density and screen size Wine
// runs at: window_on_screen LISTING REPORT.txt [MAIN.png RESULTS.png]. The report says, on one
// line, the density, the work area and each window's frame, and ends with "whole" or "CUT"; the
// pictures, when asked for, show the whole screen with the main window, then with the results
// window over it. Exits with 1 when a window is cut.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/win32_looks.h"
#include "window_grab.h"

using brisel::grab::Area;
using brisel::grab::savePicture;

namespace {

bool inside(const RECT& frame, const RECT& area) {
    return frame.left >= area.left && frame.top >= area.top && frame.right <= area.right &&
           frame.bottom <= area.bottom;
}

std::string described(const char* name, const RECT& frame) {
    char text[128];
    std::snprintf(text, sizeof text, " %s %ld,%ld-%ld,%ld", name, static_cast<long>(frame.left),
                  static_cast<long>(frame.top), static_cast<long>(frame.right),
                  static_cast<long>(frame.bottom));
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s LISTING REPORT.txt [MAIN.png RESULTS.png]\n", argv[0]);
        return 2;
    }
    brisel::grab::ShownWindows windows(argv[1]);
    HWND main = windows.main();
    if (argc == 5) savePicture(main, Area::screen, argv[3]);
    HWND results = windows.openResults();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT mainFrame{}, resultsFrame{};
    GetWindowRect(main, &mainFrame);
    if (results) GetWindowRect(results, &resultsFrame);
    const bool whole = windows.errors().count() == 0 && results &&
                       inside(mainFrame, monitor.rcWork) && inside(resultsFrame, monitor.rcWork);
    const std::string report = std::to_string(brisel::win32::dpiOf(main)) + " dpi" +
                               described("work area", monitor.rcWork) +
                               described("main", mainFrame) + described("results", resultsFrame) +
                               (whole ? " whole" : " CUT");
    if (FILE* file = std::fopen(argv[2], "w")) {
        std::fprintf(file, "%s\n", report.c_str());
        std::fclose(file);
    }
    if (argc == 5 && results) savePicture(results, Area::screen, argv[4]);
    return whole ? 0 : 1;
}
