// SPDX-License-Identifier: GPL-3.0-or-later
// What every control's window shares: its handle, the module that holds the window classes,
// and the notifications that a form passes back to the control that sent them.
#pragma once

#include <windows.h>

#include "platform/tcontrol.h"

namespace brisel::win32 {

/// The window of a control.
inline HWND windowOf(const TControl& control) { return static_cast<HWND>(control.handle()); }

/// The program's module, which holds its window classes and resources.
inline HINSTANCE programInstance() { return GetModuleHandleW(nullptr); }

/// The number of a notification that a form sends back to the control it came from (as the VCL's
/// CN_ messages): the message's own number above this, its parameters as they came. A control
/// answers as its parent would; 0 where it takes none, and the form then does as Windows does.
inline constexpr UINT reflectedBase = WM_APP + 0x3C00;

/// The reflected form of `WM_COMMAND`, `WM_NOTIFY` or a `WM_CTLCOLOR…` message.
constexpr UINT reflected(UINT message) { return reflectedBase + message; }

/// Whether `message` is a notification that a form sent back.
constexpr bool isReflected(UINT message) {
    return message >= reflected(WM_NOTIFY) && message <= reflected(WM_CTLCOLORSTATIC);
}

/// Sent by a form to a control when it lays itself out at another density, with a `DesignFont`
/// in lParam. A control that sizes its font itself answers 1; for the others the form makes the
/// font and hands it over with WM_SETFONT.
inline constexpr UINT takeDesignFont = WM_APP + 0x3B00;

/// The font of `takeDesignFont`: the design's, the density laid out at, the monitor's.
struct DesignFont {
    const TFont& font;
    UINT layoutDpi;
    UINT dpi;
};

}  // namespace brisel::win32
