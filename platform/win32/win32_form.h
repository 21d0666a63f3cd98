// SPDX-License-Identifier: GPL-3.0-or-later
// The form's window: where its controls are made, laid out and reflected their notifications.
// The form knows its controls only as windows with a design place, a font and a hint.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/tform.h"

namespace brisel::win32 {

/// The name of the window class registered for forms, by which `TForm::Impl::of` knows one.
inline constexpr wchar_t formClassName[] = L"BriselForm";

/// What a form keeps of each of its controls, in design terms, so that it can lay them out
/// again for another monitor's density.
struct ControlLook {
    // A label is as large as its caption, whatever its design size.
    bool fitsCaption = false;
    // Design pixels.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::optional<TFont> font;
    // The font made for the current density; deleted with the look.
    HFONT fontHandle = nullptr;
    std::string hint;
};

}  // namespace brisel::win32

/// The form's window: the controls' looks, their hints, the keyboard focus it gives back when
/// it is activated again, and the file drop.
struct TForm::Impl {
    explicit Impl(TForm& owner) : form(owner) {}
    ~Impl();

    /// The form of a window made by this backend: the form itself or one of its controls.
    static Impl* of(HWND window);

    /// Makes a control's window on the form, with a control identifier of its own. Throws when
    /// the system refuses it.
    HWND makeControl(const wchar_t* className, DWORD style, DWORD exStyle);
    /// Forgets a control that goes.
    void removeControl(HWND control);
    brisel::win32::ControlLook& look(HWND control) { return looks.at(control); }

    /// Puts a control at its design place, at the form's density.
    void place(HWND control);
    /// Makes a control's font for the form's density and hands it to the control.
    void applyFont(HWND control);
    /// Shows the control's hint while the mouse rests on it, enabled or not.
    void applyHint(HWND control);
    /// Lays the frame and every control out again for the form's density.
    void layOut();
    /// Puts the whole window inside the work area of `monitor`, near `wanted` (the frame's
    /// corner), laid out smaller where the design does not fit at the monitor's density.
    void fitOnScreen(HMONITOR monitor, POINT wanted);

    /// Sends a notification of one of the form's controls back to it as its reflected message;
    /// nothing when `control` is none of the form's.
    std::optional<LRESULT> reflect(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    TForm& form;
    HWND window = nullptr;
    HWND tooltip = nullptr;
    UINT dpi = 96;
    // The density the design is laid out at: the monitor's, or less where it would not fit.
    UINT layoutDpi = 96;
    // Identifiers from 100 on: a dialog's keys look for IDOK (1) and IDCANCEL (2).
    int nextControlId = 100;
    // The frame's place and the client area's size, in design pixels, once set.
    std::optional<POINT> screenPosition;
    std::optional<SIZE> clientSize;
    // The control that had the focus when the form was last deactivated.
    HWND lastFocus = nullptr;
    std::function<void(const std::string&)> onFileDrop;
    std::map<HWND, brisel::win32::ControlLook> looks;
};
