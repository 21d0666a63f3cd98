// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_grab.h"

// GDI+ needs the COM types that a lean windows.h leaves out.
#include <objbase.h>
// GDI+ writes the picture as a PNG file.
#include <gdiplus.h>

#include "platform/win32/win32_control.h"
#include "platform/win32/win32_results_window.h"
#include "platform/win32/win32_text.h"
#include "window_driver.h"

namespace brisel::grab {

// The error box recorder is a member, so it already exists when the body starts and covers the
// loading too.
ShownWindows::ShownWindows(const std::string& listing) {
    brisel::driver::startApplication(m_application);
    Application->createForm(Form1);
    brisel::driver::showWindow(*Form1);
    // Must precede the click, which does not return until the file dialog has been answered.
    brisel::driver::confirmNextFileDialog(listing);
    Form1->B_LoadFile->click();
    Form1->B_Create->click();
    Form1->M_CapOut->setFocus();
    brisel::dialogs::processMessages();
}

HWND ShownWindows::main() const { return brisel::win32::windowOf(*Form1); }

// Null when no window of the results class exists after the click.
HWND ShownWindows::openResults() {
    Form1->B_Results->click();
    brisel::dialogs::processMessages();
    return FindWindowW(brisel::win32::resultsClassName, nullptr);
}

bool savePicture(HWND window, Area area, const std::string& file) {
    // Paints the window and its controls at once, so the copy below does not pick up stale pixels.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    brisel::dialogs::processMessages();
    // The pixels themselves, which the screen may show a moment later.
    HWND shown = area == Area::client ? window : nullptr;
    // With a null window GetDC gives the whole screen, and this frame fits it; a client rectangle
    // also starts at 0, 0, so right and bottom serve as width and height.
    RECT frame{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (shown) GetClientRect(shown, &frame);
    HDC source = GetDC(shown);
    HDC copy = CreateCompatibleDC(source);
    HBITMAP pixels = CreateCompatibleBitmap(source, frame.right, frame.bottom);
    HGDIOBJ old = SelectObject(copy, pixels);
    BitBlt(copy, 0, 0, frame.right, frame.bottom, source, 0, 0, SRCCOPY);
    // GDI+ must not be given a bitmap that is still selected into a context.
    SelectObject(copy, old);
    DeleteDC(copy);
    ReleaseDC(shown, source);

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    CLSID png{};
    CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
    bool saved = false;
    {
        // The inner scope destroys this object before GdiplusShutdown, after which GDI+ objects
        // may no longer be used.
        Gdiplus::Bitmap bitmap(pixels, nullptr);
        saved = bitmap.Save(brisel::win32::toWide(file).c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    DeleteObject(pixels);
    return saved;
}

}  // namespace brisel::grab
