// SPDX-License-Identifier: GPL-3.0-or-later
// What every control's window shares: its handle, the module that holds the window classes,
// the notifications that a form passes back to the control that sent them, and the subclass
// procedure through which a control answers them.
#pragma once

#include <windows.h>
// The subclass functions need the types that windows.h declares.
#include <commctrl.h>

#include <exception>
#include <optional>

#include "platform/tapplication.h"
#include "platform/tcontrol.h"

namespace brisel::win32 {

/// The window that a control's handle stands for.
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

/// The subclass procedure of a control whose `Impl` answers its window's messages through
/// `std::optional<LRESULT> handle(HWND, UINT, WPARAM, LPARAM)`. A message it leaves (nullopt)
/// goes on to the window's own procedure; a reflected notification it leaves is answered 0, so
/// that the form does as Windows does. No exception crosses the system's code: one ends the
/// message with a beep, since the controls' commands show their own errors.
template <class Impl>
LRESULT CALLBACK controlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR /*id*/, DWORD_PTR impl) {
    try {
        if (const std::optional<LRESULT> answer =
                reinterpret_cast<Impl*>(impl)->handle(window, message, wParam, lParam))
            return *answer;
    } catch (const std::exception&) {
        beep();
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, controlProcedure<Impl>, 0);
    if (isReflected(message)) return 0;
    return DefSubclassProc(window, message, wParam, lParam);
}

/// Makes `impl`, which lives as long as the window, answer the messages of a control's `window`
/// through `controlProcedure`.
template <class Impl>
void subclassControl(HWND window, Impl& impl) {
    SetWindowSubclass(window, controlProcedure<Impl>, 0, reinterpret_cast<DWORD_PTR>(&impl));
}

}  // namespace brisel::win32
