// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the real main window of the Win32 backend with a listing loaded through "Load File"
// and its table created, as the screen shows it, and then the results window that "Chart and
// Export" opens: window_picture LISTING WINDOW.png [RESULTS.png]
#include <cstdio>

#include "platform/win32/win32_text.h"
#include "window_grab.h"

using brisel::grab::Area;
using brisel::grab::savePicture;

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s LISTING WINDOW.png [RESULTS.png]\n", argv[0]);
        return 2;
    }
    brisel::grab::ShownWindows windows(argv[1]);
    if (windows.errors().count() > 0) {
        std::fprintf(stderr, "%s\n", brisel::win32::toUtf8(windows.errors().text).c_str());
        return 1;
    }
    if (!savePicture(windows.main(), Area::client, argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4) {
        HWND results = windows.openResults();
        if (!results) {
            std::fprintf(stderr, "no results window\n");
            return 1;
        }
        if (!savePicture(results, Area::client, argv[3])) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
