// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the real main window of the Win32 backend with a listing loaded through "Load File"
// and its table created, as the screen shows it, and then the results window that "Chart and
// Export" opens: window_picture LISTING WINDOW.png [RESULTS.png]
#include <windows.h>
// GDI+ needs the COM types that a lean windows.h leaves out.
#include <objbase.h>
// GDI+ writes the picture as a PNG file.
#include <gdiplus.h>

#include <cstdio>
#include <string>

#include "briselmain.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"
#include "window_driver.h"

namespace {

// Saves the client area of `window`, its controls included, as a PNG picture.
bool savePicture(HWND window, const std::wstring& picture) {
    RECT client{};
    GetClientRect(window, &client);
    // The window's own pixels, which the screen may show a moment later.
    HDC source = GetDC(window);
    HDC copy = CreateCompatibleDC(source);
    HBITMAP pixels = CreateCompatibleBitmap(source, client.right, client.bottom);
    HGDIOBJ old = SelectObject(copy, pixels);
    BitBlt(copy, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    SelectObject(copy, old);
    DeleteDC(copy);
    ReleaseDC(window, source);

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
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s LISTING WINDOW.png [RESULTS.png]\n", argv[0]);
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
    Form1->M_CapOut->setFocus();
    brisel::dialogs::processMessages();
    if (errors.count() > 0) {
        std::fprintf(stderr, "%s\n", brisel::win32::toUtf8(errors.text).c_str());
        return 1;
    }
    HWND window = brisel::win32::windowOf(*Form1);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (!savePicture(window, brisel::win32::toWide(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4) {
        Form1->B_Results->click();
        brisel::dialogs::processMessages();
        HWND results = FindWindowW(L"BriselResults", nullptr);
        if (!results) {
            std::fprintf(stderr, "no results window\n");
            return 1;
        }
        RedrawWindow(results, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (!savePicture(results, brisel::win32::toWide(argv[3]))) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
