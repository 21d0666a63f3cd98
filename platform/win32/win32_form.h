// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/tform.h"

namespace win32Platform {

/// What a form keeps of each of its controls, in design terms, so that it can lay them out
/// again for another monitor's density.
struct ControlLook {
    enum class Kind { button, label, editor };

    Kind kind = Kind::button;
    // Design pixels; a label's size follows its caption.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::optional<TFont> font;
    // The font made for the current density; deleted with the look.
    HFONT fontHandle = nullptr;
    std::optional<TColor> captionColor;
    std::string hint;
};

}  // namespace win32Platform

/// The form's window: the controls' looks, their hints, the keyboard focus it gives back when
/// it is activated again, and the file drop.
struct TForm::Impl {
    explicit Impl(TForm& owner) : form(owner) {}
    ~Impl();

    /// The form of a window made by this backend: the form itself or one of its controls.
    static Impl* of(HWND window);

    /// Makes a control's window on the form, with a control identifier of its own. Throws when
    /// the system refuses it.
    HWND makeControl(const wchar_t* className, DWORD style, DWORD exStyle,
                     win32Platform::ControlLook::Kind kind);
    /// Forgets a control that goes.
    void removeControl(HWND control);
    win32Platform::ControlLook& look(HWND control) { return looks.at(control); }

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
    std::map<HWND, win32Platform::ControlLook> looks;
};
