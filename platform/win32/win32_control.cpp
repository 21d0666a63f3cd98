// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of every control: its place, font and hint kept by its form in design terms,
// so that the form can lay it out again at another density; its state and focus on its window.
#include "win32_control.h"

#include <windows.h>

#include "platform/tcontrol.h"
#include "win32_form.h"

using namespace brisel::win32;

void TControl::setBounds(int left, int top, int width, int height) {
    TForm::Impl* form = TForm::Impl::of(windowOf(*this));
    ControlLook& look = form->look(windowOf(*this));
    look.left = left;
    look.top = top;
    look.width = width;
    look.height = height;
    form->place(windowOf(*this));
}

void TControl::setEnabled(bool enabled) {
    HWND window = windowOf(*this);
    const bool hadFocus = GetFocus() == window;
    EnableWindow(window, enabled);
    // A disabled control cannot keep the focus: it moves on as Tab would move it.
    if (!enabled && hadFocus) {
        HWND next = GetNextDlgTabItem(GetParent(window), window, FALSE);
        SetFocus(next && next != window ? next : GetParent(window));
    }
}

bool TControl::enabled() const { return IsWindowEnabled(windowOf(*this)) != FALSE; }

void TControl::setHint(std::string_view hint) {
    TForm::Impl* form = TForm::Impl::of(windowOf(*this));
    form->look(windowOf(*this)).hint = hint;
    form->applyHint(windowOf(*this));
}

void TControl::setFont(const TFont& font) {
    TForm::Impl* form = TForm::Impl::of(windowOf(*this));
    if (form->window == windowOf(*this)) return;  // No control takes the form's own font.
    form->look(windowOf(*this)).font = font;
    form->applyFont(windowOf(*this));
}

void TControl::setFocus() { SetFocus(windowOf(*this)); }

bool TControl::focused() const { return GetFocus() == windowOf(*this); }
