// SPDX-License-Identifier: GPL-3.0-or-later
// A window with a layout of its own kept inside a monitor's work area.
#include "win32_placement.h"

#include "platform/tcontrol.h"
#include "platform/window_placement.h"

namespace brisel::win32 {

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
    brisel::placement::Request request{
        {client.right, client.bottom},
        designPixelsPerInch,
        {(outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom},
        static_cast<int>(outer.left),
        static_cast<int>(outer.top),
        {work.left, work.top, work.right - work.left, work.bottom - work.top}};
    const brisel::placement::Rect frame = brisel::placement::place(request).frame;
    SetWindowPos(window, nullptr, frame.left, frame.top, frame.width, frame.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace brisel::win32
