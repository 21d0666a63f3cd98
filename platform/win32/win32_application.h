// SPDX-License-Identifier: GPL-3.0-or-later
// The application's hidden window and the step of its message loop.
#pragma once

#include <windows.h>

#include <functional>

namespace brisel::win32 {

/// The application's hidden window: the clipboard's owner and the timers' target.
HWND applicationWindow();

/// Opens the clipboard for the application's window, trying again for a moment while another
/// program holds it open: 20 attempts, a pause between each two. False when it stays held.
bool openClipboard();

/// Makes `pause` what openClipboard does between two attempts instead of waiting 10 ms; an
/// empty one brings the wait back. For tests, which let go of a clipboard they hold in it.
void setClipboardPause(std::function<void()> pause);

/// Handles a message taken from the queue as the application's loop does: Tab and the arrow
/// keys move between the controls of a window of the program's that holds controls (a form, the
/// results window), everything else goes to its window.
void dispatchMessage(MSG& message);

}  // namespace brisel::win32
