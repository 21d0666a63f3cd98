// SPDX-License-Identifier: GPL-3.0-or-later
// The label: a STATIC control as large as its caption, which colours its caption itself when
// its form reflects the control's colour message to it.
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>

#include <optional>

#include "platform/tform.h"
#include "platform/tlabel.h"
#include "win32_control.h"
#include "win32_form.h"
#include "win32_looks.h"
#include "win32_text.h"

using namespace brisel::win32;

/// The label's window and the colour of its caption.
struct TLabel::Impl {
    std::optional<LRESULT> handle(HWND /*window*/, UINT message, WPARAM wParam,
                                  LPARAM /*lParam*/) const {
        if (message != reflected(WM_CTLCOLORSTATIC)) return std::nullopt;
        auto context = reinterpret_cast<HDC>(wParam);
        SetTextColor(context, toColorRef(captionColor.value_or(clWindowText)));
        SetBkMode(context, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }

    std::optional<TColor> captionColor;
};

TLabel::TLabel(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>()) {
    HWND window = owner->impl().makeControl(L"STATIC", SS_LEFT | SS_NOPREFIX, 0);
    owner->impl().look(window).fitsCaption = true;
    setHandle(window);
    subclassControl(window, *m_impl);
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
    m_impl->captionColor = color;
    InvalidateRect(windowOf(*this), nullptr, TRUE);
}
