// SPDX-License-Identifier: GPL-3.0-or-later
// A window with a layout of its own kept inside a monitor's work area.
#pragma once

#include <windows.h>

namespace brisel::win32 {

/// Moves and, where it is too large, shrinks a window with a layout of its own (its proportions
/// kept) into the work area of its owner's monitor, or of its own where it has no owner.
void keepOnScreen(HWND window, HWND owner);

}  // namespace brisel::win32
