// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window_placement.h"
#include "win32_support.h"

namespace win32Platform {

void keepOnScreen(HWND window, HWND owner) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                                   : MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    if (!GetMonitorInfoW(monitor, &screen)) return;
    const RECT& work = screen.rcWork;
    // The window's own pixels as the design: at the design's density they stay as they are.
    windowPlacement::Request request{
        {client.right, client.bottom},
        designPixelsPerInch,
        {(outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom},
        static_cast<int>(outer.left),
        static_cast<int>(outer.top),
        {work.left, work.top, work.right - work.left, work.bottom - work.top}};
    const windowPlacement::Rect frame = windowPlacement::place(request).frame;
    SetWindowPos(window, nullptr, frame.left, frame.top, frame.width, frame.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win32Platform
