// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the real main window with a listing's table and the results window, and checks that both
// stand whole inside the work area of their monitor, at whatever density and screen size Wine
// runs at: window_on_screen LISTING REPORT.txt [MAIN.png RESULTS.png]. The report says, on one
// line, the density, the work area and each window's frame, and ends with "whole" or "CUT"; the
// pictures, when asked for, show the whole screen with the main window, then with the results
// window over it. Exits with 1 when a window is cut.
#include <windows.h>
// GDI+ needs the COM types that a lean windows.h leaves out.
#include <objbase.h>
// GDI+ writes the picture as a PNG file.
#include <gdiplus.h>

#include <cstdio>
#include <string>

#include "briselmain.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_looks.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"
#include "window_driver.h"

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

// Saves the whole screen as a PNG picture.
bool saveScreen(const std::wstring& picture) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HDC source = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(source);
    HBITMAP pixels = CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = SelectObject(copy, pixels);
    BitBlt(copy, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(copy, old);
    DeleteDC(copy);
    ReleaseDC(nullptr, source);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    CLSID png{};
    CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
    bool saved = false;
    {
        Gdiplus::Bitmap bitmap(pixels, nullptr);
        saved = bitmap.Save(picture.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    DeleteObject(pixels);
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s LISTING REPORT.txt [MAIN.png RESULTS.png]\n", argv[0]);
        return 2;
    }
    TApplication application;
    brisel::driver::startApplication(application);
    Application->createForm(Form1);
    brisel::driver::showWindow(*Form1);
    brisel::dialogs::MessageBoxes errors;
    brisel::driver::confirmNextFileDialog(argv[1]);
    Form1->B_LoadFile->click();
    Form1->B_Create->click();
    brisel::dialogs::processMessages();
    HWND main = brisel::win32::windowOf(*Form1);
    if (argc == 5) {
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        brisel::dialogs::processMessages();
        saveScreen(brisel::win32::toWide(argv[3]));
    }
    Form1->B_Results->click();
    brisel::dialogs::processMessages();
    HWND results = FindWindowW(L"BriselResults", nullptr);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT mainFrame{}, resultsFrame{};
    GetWindowRect(main, &mainFrame);
    if (results) GetWindowRect(results, &resultsFrame);
    const bool whole = errors.count() == 0 && results && inside(mainFrame, monitor.rcWork) &&
                       inside(resultsFrame, monitor.rcWork);
    const std::string report = std::to_string(brisel::win32::dpiOf(main)) + " dpi" +
                               described("work area", monitor.rcWork) +
                               described("main", mainFrame) + described("results", resultsFrame) +
                               (whole ? " whole" : " CUT");
    if (FILE* file = std::fopen(argv[2], "w")) {
        std::fprintf(file, "%s\n", report.c_str());
        std::fclose(file);
    }
    if (argc == 5 && results) {
        RedrawWindow(results, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        brisel::dialogs::processMessages();
        saveScreen(brisel::win32::toWide(argv[4]));
    }
    return whole ? 0 : 1;
}
