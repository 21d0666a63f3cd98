// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include "platform/tbutton.h"
#include "platform/tform.h"
#include "win32_form.h"
#include "win32_support.h"

using namespace win32Platform;

namespace {

constexpr wchar_t buttonProperty[] = L"Brisel.Button";

bool modifierDown() {
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

}  // namespace

/// The button's window, a BUTTON control. A dialog's keyboard handling would make Enter click
/// the default button; here Enter clicks the focused one, once however long it is held.
struct TButton::Impl {
    static LRESULT CALLBACK keys(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR /*id*/, DWORD_PTR data) {
        auto& button = *reinterpret_cast<TButton*>(data);
        relayToHints(window, message, wParam, lParam);
        switch (message) {
            case WM_GETDLGCODE: {
                const auto* queued = reinterpret_cast<const MSG*>(lParam);
                LRESULT code = DefSubclassProc(window, message, wParam, lParam);
                if (queued && queued->message == WM_KEYDOWN && queued->wParam == VK_RETURN)
                    code |= DLGC_WANTMESSAGE;
                return code;
            }
            case WM_KEYDOWN:
                if (wParam == VK_RETURN && !modifierDown()) {
                    // Bit 30: the key was down already, a repeat of the keyboard's.
                    if (!(lParam & (LPARAM{1} << 30))) button.click();
                    return 0;
                }
                break;
            case WM_CHAR:
                if (wParam == L'\r') return 0;
                break;
            case WM_NCDESTROY:
                RemoveWindowSubclass(window, keys, 0);
                RemovePropW(window, buttonProperty);
                break;
            default:
                break;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
};

namespace win32Platform {

bool handleButtonClick(HWND window) {
    auto* button = static_cast<TButton*>(GetPropW(window, buttonProperty));
    if (!button) return false;
    button->click();
    return true;
}

LRESULT drawButton(const NMCUSTOMDRAW& draw) {
    HWND button = draw.hdr.hwndFrom;
    const ControlLook& look = TForm::Impl::of(button)->look(button);
    if (!look.captionColor || draw.dwDrawStage != CDDS_PREPAINT) return CDRF_DODEFAULT;
    const bool enabled = IsWindowEnabled(button) != FALSE;
    const bool pressed = (draw.uItemState & CDIS_SELECTED) != 0;
    RECT frame = draw.rc;
    RECT content = frame;
    if (HTHEME theme = OpenThemeData(button, L"BUTTON")) {
        const int state = !enabled                       ? PBS_DISABLED
                          : pressed                      ? PBS_PRESSED
                          : (draw.uItemState & CDIS_HOT) ? PBS_HOT
                                                         : PBS_NORMAL;
        if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state))
            DrawThemeParentBackground(button, draw.hdc, &frame);
        DrawThemeBackground(theme, draw.hdc, BP_PUSHBUTTON, state, &frame, nullptr);
        GetThemeBackgroundContentRect(theme, draw.hdc, BP_PUSHBUTTON, state, &frame, &content);
        CloseThemeData(theme);
    } else {
        DrawFrameControl(draw.hdc, &frame, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        InflateRect(&content, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
        if (pressed) OffsetRect(&content, 1, 1);
    }
    const int length = GetWindowTextLengthW(button);
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(button, caption.data(), length + 1);
    HGDIOBJ oldFont =
        SelectObject(draw.hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SetBkMode(draw.hdc, TRANSPARENT);
    // Disabled, the caption takes the desktop's grey whatever its colour.
    SetTextColor(draw.hdc, enabled ? toColorRef(*look.captionColor) : GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(draw.hdc, caption.c_str(), length, &content, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(draw.hdc, oldFont);
    const bool focusHidden = (SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
    if ((draw.uItemState & CDIS_FOCUS) && !focusHidden) {
        InflateRect(&content, -1, -1);
        DrawFocusRect(draw.hdc, &content);
    }
    return CDRF_SKIPDEFAULT;
}

}  // namespace win32Platform

TButton::TButton(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>()) {
    HWND window = owner->impl().makeControl(WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0,
                                            ControlLook::Kind::button);
    setHandle(window);
    SetPropW(window, buttonProperty, this);
    SetWindowSubclass(window, Impl::keys, 0, reinterpret_cast<DWORD_PTR>(this));
}

TButton::~TButton() {
    HWND window = windowOf(*this);
    if (TForm::Impl* form = TForm::Impl::of(window)) form->removeControl(window);
    DestroyWindow(window);
}

void TButton::setCaption(std::string_view caption) {
    SetWindowTextW(windowOf(*this), toWide(caption).c_str());
}

void TButton::setCaptionColor(TColor color) {
    HWND window = windowOf(*this);
    TForm::Impl::of(window)->look(window).captionColor = color;
    InvalidateRect(window, nullptr, TRUE);
}
