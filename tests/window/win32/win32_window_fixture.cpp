// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 window tests' shared keys and clipboard, and the programs' start: the application
// started once, as the program starts it, before the tests.
#include "win32_window_fixture.h"

#include <cstring>

#include "platform/win32/win32_application.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"

namespace brisel::win32probe {

using brisel::win32::windowOf;

std::intptr_t sci(const TMemo* memo, unsigned int message, std::uintptr_t wParam,
                  std::intptr_t lParam) {
    return SendMessageW(windowOf(*memo), message, wParam, lParam);
}

// A key pressed on the focused window, as the system queues it; `repeat` marks the automatic
// repeats of a key held down.
void press(UINT key, bool repeat) {
    const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16) |
                        (repeat ? LPARAM{1} << 30 : 0);
    MSG message{GetFocus(), WM_KEYDOWN, key, down, 0, {}};
    brisel::win32::dispatchMessage(message);
    brisel::dialogs::processMessages();
    if (repeat) return;
    MSG release{GetFocus(), WM_KEYUP, key, down | (LPARAM{3} << 30), 0, {}};
    brisel::win32::dispatchMessage(release);
    brisel::dialogs::processMessages();
}

// The clipboard's owner while a test puts something on it, as another program would.
HWND otherProgram() {
    static HWND window = CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP, 0, 0, 0, 0,
                                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return window;
}

void putUnicodeText(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(otherProgram()));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

}  // namespace brisel::win32probe

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TApplication application;
    brisel::driver::startApplication(application);
    return RUN_ALL_TESTS();
}
