// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "platform/tform.h"
#include "platform/tlabel.h"
#include "win32_form.h"
#include "win32_support.h"

using namespace win32Platform;

/// The label's window is a STATIC control; the form sizes it to its caption and colours it.
struct TLabel::Impl {};

TLabel::TLabel(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>()) {
    setHandle(
        owner->impl().makeControl(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, ControlLook::Kind::label));
}

TLabel::~TLabel() {
    HWND window = windowOf(*this);
    if (TForm::Impl* form = TForm::Impl::of(window)) form->removeControl(window);
    DestroyWindow(window);
}

void TLabel::setPosition(int left, int top) {
    HWND window = windowOf(*this);
    TForm::Impl* form = TForm::Impl::of(window);
    form->look(window).left = left;
    form->look(window).top = top;
    form->place(window);
}

void TLabel::setCaption(std::string_view caption) {
    HWND window = windowOf(*this);
    SetWindowTextW(window, toWide(caption).c_str());
    TForm::Impl::of(window)->place(window);
}

void TLabel::setCaptionColor(TColor color) {
    HWND window = windowOf(*this);
    TForm::Impl::of(window)->look(window).captionColor = color;
    InvalidateRect(window, nullptr, TRUE);
}
