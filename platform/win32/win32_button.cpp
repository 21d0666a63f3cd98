// SPDX-License-Identifier: GPL-3.0-or-later
// The button: a BUTTON control that takes Enter itself, runs its click handler on its own click
// and draws its caption in its own colour, both reflected to it by its form.
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <optional>
#include <string>

#include "platform/tbutton.h"
#include "platform/tform.h"
#include "win32_control.h"
#include "win32_form.h"
#include "win32_looks.h"
#include "win32_text.h"

using namespace brisel::win32;

namespace {

bool modifierDown() {
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

}  // namespace

/// The button's window, a BUTTON control. A dialog's keyboard handling would make Enter click
/// the default button; here Enter clicks the focused one, once however long it is held.
struct TButton::Impl {
    explicit Impl(TButton& owner) : button(owner) {}

    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case reflected(WM_COMMAND):
                if (HIWORD(wParam) == BN_CLICKED) button.click();
                return 0;
            case reflected(WM_NOTIFY): {
                const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
                if (header.code != NM_CUSTOMDRAW) return 0;
                return drawCaption(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
            }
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
        }
        return std::nullopt;
    }

    // Draws the button when its caption has a colour of its own; CDRF_DODEFAULT otherwise.
    LRESULT drawCaption(const NMCUSTOMDRAW& draw) const {
        HWND window = draw.hdr.hwndFrom;
        if (!captionColor || draw.dwDrawStage != CDDS_PREPAINT) return CDRF_DODEFAULT;
        const bool enabled = IsWindowEnabled(window) != FALSE;
        const bool pressed = (draw.uItemState & CDIS_SELECTED) != 0;
        RECT frame = draw.rc;
        RECT content = frame;
        if (HTHEME theme = OpenThemeData(window, L"BUTTON")) {
            const int state = !enabled                       ? PBS_DISABLED
                              : pressed                      ? PBS_PRESSED
                              : (draw.uItemState & CDIS_HOT) ? PBS_HOT
                                                             : PBS_NORMAL;
            if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state))
                DrawThemeParentBackground(window, draw.hdc, &frame);
            DrawThemeBackground(theme, draw.hdc, BP_PUSHBUTTON, state, &frame, nullptr);
            GetThemeBackgroundContentRect(theme, draw.hdc, BP_PUSHBUTTON, state, &frame, &content);
            CloseThemeData(theme);
        } else {
            DrawFrameControl(draw.hdc, &frame, DFC_BUTTON,
                             DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
            InflateRect(&content, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
            if (pressed) OffsetRect(&content, 1, 1);
        }
        const int length = GetWindowTextLengthW(window);
        std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(window, caption.data(), length + 1);
        HGDIOBJ oldFont = SelectObject(
            draw.hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        SetBkMode(draw.hdc, TRANSPARENT);
        // Disabled, the caption takes the desktop's grey whatever its colour.
        SetTextColor(draw.hdc, enabled ? toColorRef(*captionColor) : GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(draw.hdc, caption.c_str(), length, &content,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(draw.hdc, oldFont);
        const bool focusHidden =
            (SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
        if ((draw.uItemState & CDIS_FOCUS) && !focusHidden) {
            InflateRect(&content, -1, -1);
            DrawFocusRect(draw.hdc, &content);
        }
        return CDRF_SKIPDEFAULT;
    }

    TButton& button;
    std::optional<TColor> captionColor;
};

TButton::TButton(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>(*this)) {
    HWND window = owner->impl().makeControl(WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0);
    setHandle(window);
    subclassControl(window, *m_impl);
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
    m_impl->captionColor = color;
    InvalidateRect(windowOf(*this), nullptr, TRUE);
}
