// SPDX-License-Identifier: GPL-3.0-or-later
// The design's colours, lengths and fonts as Windows's: system colours, a monitor's density, and
// the faces that stand for the design's on this system.
#include "win32_looks.h"

#include <array>
#include <cmath>
#include <cwchar>
#include <map>
#include <vector>

#include "win32_text.h"

namespace brisel::win32 {

COLORREF toColorRef(TColor color) {
    // The red, green and blue members count only under none; any system colour named takes
    // precedence over them.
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

UINT dpiOf(HWND window) {
    // A null window and a failed query both give 0, replaced by 96 so that callers never scale
    // lengths to nothing.
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int scaled(int designPixels, UINT dpi) {
    // From the design straight to the monitor: at the design's own 120 dpi, its very pixels.
    return MulDiv(designPixels, static_cast<int>(dpi), designPixelsPerInch);
}

namespace {

bool monospaced(const std::string& face) { return face == "Courier New"; }

bool installed(const std::wstring& face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    // The structure starts zeroed and one place is left out of the copy, so the name stays ended
    // by a NUL even when cut.
    wcsncpy(query.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            // One match is enough, and returning 0 stops the enumeration. Without a match the
            // callback is not called and found stays false.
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
    // Pitch and family guide the font mapper when the named face is missing.
    font.lfPitchAndFamily = monospace ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return font;
}

// The face that the font mapper gives for a face that is not installed, by its kind.
std::wstring mappedFace(const std::wstring& face, bool monospace) {
    // The height is of no account here, as only the name of the chosen face is read.
    const LOGFONTW wanted = logFont(face, monospace, -12, false);
    HFONT font = CreateFontIndirectW(&wanted);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    std::array<wchar_t, LF_FACESIZE> chosen{};
    GetTextFaceW(screen, static_cast<int>(chosen.size()), chosen.data());
    // The font must leave the device context before it is deleted.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return chosen[0] ? std::wstring(chosen.data()) : face;
}

}  // namespace

std::wstring faceOnSystem(const std::string& face) {
    static std::map<std::string, std::wstring> known;
    // Each face is resolved once per run, so a font installed later is not noticed for a face
    // already asked for.
    if (auto found = known.find(face); found != known.end()) return found->second;
    static const std::map<std::string, std::vector<const wchar_t*>> standIns = {
        {"MS Sans Serif", {L"Microsoft Sans Serif", L"Liberation Sans Narrow"}},
        {"Arial", {L"Arial", L"Liberation Sans"}},
        {"Courier New", {L"Courier New", L"Liberation Mono"}},
    };
    std::wstring chosen;
    if (auto candidates = standIns.find(face); candidates != standIns.end()) {
        // The order is the preference. A listed face is judged by its candidates alone: "MS Sans
        // Serif" itself is not looked up, and if both candidates are missing the font mapper
        // decides.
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

}  // namespace brisel::win32
