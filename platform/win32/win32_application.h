// SPDX-License-Identifier: GPL-3.0-or-later
// The application's hidden window and the step of its message loop.
#pragma once

#include <windows.h>

namespace brisel::win32 {

/// The application's hidden window: the clipboard's owner and the timers' target.
HWND applicationWindow();

/// Opens the clipboard for the application's window, trying again for a moment while another
/// program holds it open. False when it stays held.
bool openClipboard();

/// Handles a message taken from the queue as the application's loop does: Tab and the arrow
/// keys move between the controls of a window of the program's that holds controls (a form, the
/// results window), everything else goes to its window.
void dispatchMessage(MSG& message);

}  // namespace brisel::win32
