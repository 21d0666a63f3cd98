// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 window shows beyond the behaviour table: the program's resources, the controls
// at the design's places, the work areas' faces and scroll bars, the captions' colours and the
// hints. Run under Wine on a virtual display, also at 120 dpi.
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "briselmain.h"
#include "platform/win32/win32_application.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"
#include "win32_window_fixture.h"
#include "window_driver.h"

namespace {

using namespace brisel::win32probe;
using brisel::win32::toUtf8;
using brisel::win32::toWide;
using brisel::win32::windowOf;

// The pixels of a window as the screen shows them.
struct Pixels {
    // The picture is taken once, in the constructor, so an object holds a snapshot: after a change
    // to the window, such as enabling a button, a new object has to be made to see it.
    explicit Pixels(HWND window) {
        // RDW_UPDATENOW paints before the call returns, and RDW_ALLCHILDREN takes the child
        // windows along. Without it the copy below could read pixels from before the last change.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        GetClientRect(window, &area);
        // Read from the window's own pixels, which the system may show on the screen later.
        HDC source = GetDC(window);
        HDC copy = CreateCompatibleDC(source);
        HBITMAP bitmap = CreateCompatibleBitmap(source, area.right, area.bottom);
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, area.right, area.bottom, source, 0, 0, SRCCOPY);
        // GetDIBits needs a bitmap that is not selected into a device context, so the old one goes
        // back in before the pixels are read.
        SelectObject(copy, old);
        BITMAPINFO format{};
        // The negative height asks for the rows from the top down. At 32 bits a pixel a row needs
        // no padding, so width times height RGBQUADs hold the whole picture.
        format.bmiHeader = {
            sizeof(BITMAPINFOHEADER), area.right, -area.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<RGBQUAD> read(static_cast<std::size_t>(area.right * area.bottom));
        GetDIBits(copy, bitmap, 0, static_cast<UINT>(area.bottom), read.data(), &format,
                  DIB_RGB_COLORS);
        for (const RGBQUAD& pixel : read)
            colours.push_back(RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue));
        DeleteObject(bitmap);
        DeleteDC(copy);
        ReleaseDC(window, source);
    }

    // How many pixels are near `colour`.
    int countNear(COLORREF colour) const {
        int found = 0;
        for (COLORREF pixel : colours) {
            // The distance is the sum of the three channels' differences, from 0 to 765, so that
            // the softened edges of letters still count. Against pure red, (230, 30, 30) is 25 +
            // 30 + 30 = 85 away and counts, while the grey (128, 128, 128) is 127 + 128 + 128 =
            // 383 away and does not.
            const int distance = std::abs(GetRValue(pixel) - GetRValue(colour)) +
                                 std::abs(GetGValue(pixel) - GetGValue(colour)) +
                                 std::abs(GetBValue(pixel) - GetBValue(colour));
            if (distance < 90) ++found;
        }
        return found;
    }

    RECT area{};
    std::vector<COLORREF> colours;
};

TEST_F(Win32Window, ProgramResourcesGiveTheIconTheVersionAndTheManifest) {
    // The icon in 16 and 32 pixels, each in 16 colours, 256 colours and true colour.
    HRSRC group = FindResourceW(nullptr, L"BRISEL", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, group)));
    // A group icon begins with three WORDs, the third of which, at byte 4, is the number of
    // images. The entries follow from byte 6, each 14 bytes long.
    const WORD entries = *reinterpret_cast<const WORD*>(directory + 4);
    std::vector<std::pair<int, int>> sizes;
    for (WORD entry = 0; entry < entries; ++entry) {
        // Byte 0 of an entry is the width and the WORD at its byte 6 the bits per pixel. The
        // second entry therefore starts at 6 + 14 = 20 and has its colour depth at 26.
        const BYTE* at = directory + 6 + 14 * entry;
        sizes.emplace_back(at[0], *reinterpret_cast<const WORD*>(at + 6));
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{
                         {16, 4}, {16, 8}, {16, 32}, {32, 4}, {32, 8}, {32, 32}}));

    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The size is 0 for a program without a version resource, which the check for an empty buffer
    // catches before anything is read from it.
    std::vector<BYTE> version(GetFileVersionInfoSizeW(program, nullptr));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(
        GetFileVersionInfoW(program, 0, static_cast<DWORD>(version.size()), version.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    // The call sets `text` to a place inside `version` and copies nothing, so the buffer must live
    // as long as the text is used. The key names the string table for US English (0409) in Unicode
    // (04B0, code page 1200).
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(toUtf8(text), BRISEL_VERSION);

    // The manifest: Windows's common controls 6 and per-monitor DPI awareness.
    ACTCTX_SECTION_KEYED_DATA controls{};
    controls.cbSize = sizeof controls;
    // The lookup succeeds when the active activation context redirects comctl32.dll, which is what
    // a manifest's dependency on the newer common controls brings about.
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &controls));
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST_F(Win32Window, ControlsStandAtTheDesignPlaces) {
    struct Case {
        const char* name;
        const TControl* control;
        int left, top, width, height;
    };
    const Case cases[] = {
        {"M_CapOut", m_form->M_CapOut, 7, 39, 562, 277},
        {"M_Table", m_form->M_Table, 7, 362, 562, 319},
        {"B_LoadFile", m_form->B_LoadFile, 604, 362, 120, 40},
        {"B_Create", m_form->B_Create, 604, 410, 120, 103},
        {"B_SaveTable", m_form->B_SaveTable, 604, 519, 120, 41},
        {"M_Log", m_form->M_Log, 588, 39, 319, 277},
        {"B_CopyClip", m_form->B_CopyClip, 736, 519, 175, 41},
        {"B_Paste", m_form->B_Paste, 736, 362, 175, 40},
        {"Memo1", m_form->Memo1, 736, 568, 175, 111},
        {"Button1", m_form->Button1, 604, 641, 120, 40},
        {"Memo2", m_form->Memo2, 736, 410, 171, 103},
        {"B_Results", m_form->B_Results, 604, 568, 120, 65},
    };
    // The design is for 120 dpi: at 120 dpi its very pixels, at 96 (Wine's usual) four fifths.
    const int dpi = static_cast<int>(GetDpiForWindow(windowOf(*m_form)));
    // Adding 60, half the divisor, rounds to the nearest pixel instead of down. At 96 dpi the left
    // edge 7 gives (672 + 60) / 120 = 6, where plain division would give 5.
    const auto onScreen = [dpi](int design) { return (design * dpi + 60) / 120; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT place{};
        GetWindowRect(windowOf(*c.control), &place);
        // GetWindowRect answers in screen coordinates. Mapped as two points into the form's client
        // area, the edges no longer depend on where the form stands on the screen.
        MapWindowPoints(nullptr, windowOf(*m_form), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, onScreen(c.left));
        EXPECT_EQ(place.top, onScreen(c.top));
        // Width and height are scaled by themselves, not taken from rounded edges. At 96 dpi
        // M_CapOut ends at 6 + 450 = 456, although its design edge 569 would scale to 455.
        EXPECT_EQ(place.right - place.left, onScreen(c.width));
        EXPECT_EQ(place.bottom - place.top, onScreen(c.height));
    }
    RECT client{};
    GetClientRect(windowOf(*m_form), &client);
    EXPECT_EQ(client.right, onScreen(973));
    EXPECT_EQ(client.bottom, onScreen(734));

    // A label is as wide as its caption: "Table of Estimates" is wider than "Log File".
    RECT table{}, log{};
    GetWindowRect(windowOf(*m_form->Label2), &table);
    GetWindowRect(windowOf(*m_form->Label3), &log);
    EXPECT_GT(table.right - table.left, log.right - log.left);
    EXPECT_GT(log.bottom - log.top, 10);
}

TEST_F(Win32Window, WorkAreasUseAFixedPitchFaceAndTheNotesAProportionalOne) {
    struct Case {
        const char* name;
        const TMemo* memo;
        bool fixedPitch;
    };
    for (const Case& c :
         {Case{"M_CapOut", m_form->M_CapOut, true}, Case{"M_Table", m_form->M_Table, true},
          Case{"M_Log", m_form->M_Log, true}, Case{"Memo1", m_form->Memo1, false},
          Case{"Memo2", m_form->Memo2, false}}) {
        SCOPED_TRACE(c.name);
        // Scintilla measures the text in the given style in pixels. Four narrow and four wide
        // letters come out equal only in a fixed pitch face, so the test needs no font name.
        const auto narrow =
            sci(c.memo, SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>("iiii"));
        const auto wide =
            sci(c.memo, SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>("WWWW"));
        EXPECT_EQ(narrow == wide, c.fixedPitch);
        // One byte a character, shown as Windows-1252 whatever the system's code page.
        EXPECT_EQ(sci(c.memo, SCI_GETCODEPAGE), 0);
        EXPECT_EQ(sci(c.memo, SCI_STYLEGETCHARACTERSET, 0), SC_CHARSET_ANSI);
    }
}

TEST_F(Win32Window, CaptionsHaveTheirColours) {
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF orange = RGB(255, 128, 64);
    // Disabled, Create Table is grey; enabled, red.
    EXPECT_EQ(Pixels(windowOf(*m_form->B_Create)).countNear(red), 0);
    m_form->B_Create->setEnabled(true);
    // This second snapshot is taken after setEnabled and so shows the new state.
    EXPECT_GT(Pixels(windowOf(*m_form->B_Create)).countNear(red), 20);
    EXPECT_EQ(Pixels(windowOf(*m_form->B_LoadFile)).countNear(red), 0);
    EXPECT_GT(Pixels(windowOf(*m_form->Memo1)).countNear(orange), 20);
    EXPECT_GT(Pixels(windowOf(*m_form->Label2)).countNear(RGB(0, 0, 0)), 20);
}

TEST_F(Win32Window, WorkAreasShowBothScrollBarsAlwaysAndTheNotesNone) {
    m_form->M_Log->Lines->setText("short\r\n");
    // One line of 3000 characters and 200 further line ends go past the area both ways, while
    // M_Log holds one short line; the bars must be there in both cases.
    m_form->M_CapOut->Lines->setText(std::string(3000, 'x') + "\r\n" + std::string(200, '\n'));
    brisel::dialogs::processMessages();
    for (const TMemo* area : {m_form->M_CapOut, m_form->M_Table, m_form->M_Log}) {
        const auto style = GetWindowLongPtrW(windowOf(*area), GWL_STYLE);
        EXPECT_TRUE(style & WS_VSCROLL);
        EXPECT_TRUE(style & WS_HSCROLL);
    }
    for (const TMemo* note : {m_form->Memo1, m_form->Memo2}) {
        const auto style = GetWindowLongPtrW(windowOf(*note), GWL_STYLE);
        EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL));
    }
    // The bar reaches over every line that the program put in, also while the area drew nothing.
    SCROLLINFO vertical{sizeof vertical, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(windowOf(*m_form->M_CapOut), SB_VERT, &vertical);
    // nMax is the last position counted from 0, so 100 lines need an nMax of at least 99.
    EXPECT_GE(vertical.nMax + 1, m_form->M_CapOut->Lines->count());
}

TEST_F(Win32Window, HintsShowOnTheirControlsEvenWhileDisabled) {
    HWND tooltip = nullptr;
    // The tooltip is a top-level window and no child of the form, so it is looked for among the
    // thread's windows. The lambda captures nothing because Windows takes a plain function
    // pointer; the address of `tooltip` travels in the LPARAM, and FALSE ends the search at the
    // first match.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t kind[32] = {};
            GetClassNameW(window, kind, 32);
            if (std::wstring_view(kind) != TOOLTIPS_CLASSW) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tooltip));
    ASSERT_NE(tooltip, nullptr);
    std::vector<std::pair<HWND, std::string>> hints;
    const auto count = static_cast<UINT>(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    for (UINT index = 0; index < count; ++index) {
        wchar_t text[512] = {};
        TTTOOLINFOW tool{};
        // The V2 size leaves out the structure's last member, so that common controls older than
        // version 6 accept it too.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.lpszText = text;
        SendMessageW(tooltip, TTM_ENUMTOOLSW, index, reinterpret_cast<LPARAM>(&tool));
        // A tool's area is a rectangle in the window `hwnd`. Its middle is turned back into the
        // control there, and CWP_ALL keeps disabled children in the search, which B_Create needs.
        POINT middle{(tool.rect.left + tool.rect.right) / 2,
                     (tool.rect.top + tool.rect.bottom) / 2};
        hints.emplace_back(ChildWindowFromPointEx(tool.hwnd, middle, CWP_ALL), toUtf8(text));
    }
    std::vector<std::pair<HWND, std::string>> expected = {
        {windowOf(*m_form->M_CapOut), "Load or Paste Capture output file in here"},
        {windowOf(*m_form->B_Create), "Create table of estimates"},
    };
    // Chart and Export has a hint only where it stays disabled, saying why.
    if (!TResultsWindow::unavailableReason().empty())
        expected.emplace_back(windowOf(*m_form->B_Results), TResultsWindow::unavailableReason());
    // The vectors are compared in order, so a further tool, a missing one or another order of
    // adding them fails here.
    EXPECT_EQ(hints, expected);
}

}  // namespace
