// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32_support.h"

#include <commctrl.h>

#include <array>
#include <cmath>
#include <cwchar>
#include <map>
#include <vector>

#include "win32_form.h"

namespace win32Platform {

// Supplies helpers for text, colours, sizes, fonts and the clipboard, and TControl's methods.
// toWide and toUtf8 call Windows twice, first for the length and then for the text, and return
// early on empty input, for which the call would fail. A requested face goes through faceOnSystem,
// which looks for an installed one and remembers the answer, and on to createFont. The setters for
// bounds, hint and font store the value in the form's look for the control, and only then have the
// form apply it.
std::wstring toWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size,
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()),
                        nullptr, nullptr);
    return utf8;
}

// System colours are looked up at each call, so a change of theme shows in the next one; none
// leaves the switch for the colour's own red, green and blue.
COLORREF toColorRef(TColor color) {
    switch (color.system) {
        case TSystemColor::btnFace:
            return GetSysColor(COLOR_BTNFACE);
        case TSystemColor::window:
            return GetSysColor(COLOR_WINDOW);
        case TSystemColor::windowText:
            return GetSysColor(COLOR_WINDOWTEXT);
        case TSystemColor::light3D:
            return GetSysColor(COLOR_3DLIGHT);
        case TSystemColor::none:
            break;
    }
    return RGB(color.red, color.green, color.blue);
}

// A null window, or one whose dpi Windows reports as 0, counts as 96 dpi, so callers can scale by
// the result without a test.
UINT dpiOf(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// MulDiv rounds to the nearest pixel: 22 design pixels at 96 dpi come to 17.6, so 18.
int scaled(int designPixels, UINT dpi) {
    // From the design straight to the monitor: at the design's own 120 dpi, its very pixels.
    return MulDiv(designPixels, static_cast<int>(dpi), designPixelsPerInch);
}

namespace {

bool monospaced(const std::string& face) { return face == "Courier New"; }

// EnumFontFamiliesExW calls back only for fonts of the named face; the first call sets found and
// returns 0 to end the search.
bool installed(const std::wstring& face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(query.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

LOGFONTW logFont(const std::wstring& face, bool monospace, int height, bool bold) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = monospace ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return font;
}

// The face that the font mapper gives for a face that is not installed, by its kind.
std::wstring mappedFace(const std::wstring& face, bool monospace) {
    const LOGFONTW wanted = logFont(face, monospace, -12, false);
    HFONT font = CreateFontIndirectW(&wanted);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    std::array<wchar_t, LF_FACESIZE> chosen{};
    GetTextFaceW(screen, static_cast<int>(chosen.size()), chosen.data());
    // The font has to be out of the device context before it can be deleted.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return chosen[0] ? std::wstring(chosen.data()) : face;
}

}  // namespace

// Each face is resolved once and kept under the name asked for. For "Arial", an installed Arial
// wins, then Liberation Sans, and failing both the face that the font mapper picks.
std::wstring faceOnSystem(const std::string& face) {
    static std::map<std::string, std::wstring> known;
    if (auto found = known.find(face); found != known.end()) return found->second;
    static const std::map<std::string, std::vector<const wchar_t*>> standIns = {
        {"MS Sans Serif", {L"Microsoft Sans Serif", L"Liberation Sans Narrow"}},
        {"Arial", {L"Arial", L"Liberation Sans"}},
        {"Courier New", {L"Courier New", L"Liberation Mono"}},
    };
    std::wstring chosen;
    if (auto candidates = standIns.find(face); candidates != standIns.end()) {
        for (const wchar_t* candidate : candidates->second) {
            if (installed(candidate)) {
                chosen = candidate;
                break;
            }
        }
    } else if (installed(toWide(face))) {
        chosen = toWide(face);
    }
    if (chosen.empty()) chosen = mappedFace(toWide(face), monospaced(face));
    known[face] = chosen;
    return chosen;
}

HFONT createFont(const TFont& font, UINT dpi) {
    // Tenths of points keep 10.8 pt exact.
    const int height =
        -MulDiv(static_cast<int>(std::lround(font.pointSize * 10)), static_cast<int>(dpi), 720);
    const LOGFONTW wanted =
        logFont(faceOnSystem(font.face), monospaced(font.face), height, font.bold);
    return CreateFontIndirectW(&wanted);
}

HINSTANCE programInstance() { return GetModuleHandleW(nullptr); }

// Tries for about 0.2 seconds, blocking the thread, and then gives up. After true the caller has
// to close the clipboard.
bool openClipboard() {
    // Another program may hold the clipboard open for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (OpenClipboard(applicationWindow())) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace win32Platform

using namespace win32Platform;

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
    // Asked before the change, so that the answer does not depend on what disabling does to the
    // focus.
    const bool hadFocus = GetFocus() == window;
    EnableWindow(window, enabled);
    // A disabled control cannot keep the focus: it moves on as Tab would move it.
    if (!enabled && hadFocus) {
        HWND next = GetNextDlgTabItem(GetParent(window), window, FALSE);
        // With no other control to go to, GetNextDlgTabItem can return this same one, now
        // disabled; the parent then takes the focus.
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
