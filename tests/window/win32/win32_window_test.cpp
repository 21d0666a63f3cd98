// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 backend does beyond the behaviour table: the resources, the layout and looks
// at the design's places, the keys, Windows's clipboard formats, the file drops, the hints,
// the capacity of the Scintilla areas and Windows's own file dialogs. Run under Wine on a
// virtual display; keys and drops are handed to the windows as the system hands them on.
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
#include "window_driver.h"

namespace {

namespace fs = std::filesystem;
using brisel::win32::toUtf8;
using brisel::win32::toWide;
using brisel::win32::windowOf;

std::intptr_t sci(const TMemo* memo, unsigned int message, std::uintptr_t wParam = 0,
                  std::intptr_t lParam = 0) {
    // SendMessageW returns after the area has handled the message, so the result is Scintilla's
    // answer and a pointer passed in `lParam` need only live for the call.
    return SendMessageW(windowOf(*memo), message, wParam, lParam);
}

// Holds modifier keys down, as the keyboard state that the windows read shows them.
class Modifiers {
public:
    // The table has one byte for each virtual key, and its high bit, 0x80, means that the key is
    // down. The copy starts from the saved table so that keys not listed keep their state.
    // SetKeyboardState changes the calling thread's table, which GetKeyState reads, and not the
    // state of the real keyboard.
    explicit Modifiers(std::initializer_list<int> keys) {
        GetKeyboardState(m_saved.data());
        std::array<BYTE, 256> state = m_saved;
        for (int key : keys) state[static_cast<std::size_t>(key)] = 0x80;
        SetKeyboardState(state.data());
    }
    // Puts the whole saved table back, not just the listed keys, so nested objects must end in the
    // reverse order of their making. The tests give each one its own braces to let the keys go
    // before the next step.
    ~Modifiers() { SetKeyboardState(m_saved.data()); }
    // A copy would put the saved table back a second time, possibly while other keys are meant to
    // be held.
    Modifiers(const Modifiers&) = delete;
    Modifiers& operator=(const Modifiers&) = delete;

private:
    std::array<BYTE, 256> m_saved{};
};

// A key pressed on the focused window, as the system queues it; `repeat` marks the automatic
// repeats of a key held down.
void press(UINT key, bool repeat = false) {
    // The bits are those of WM_KEYDOWN: a count of 1 in the low word, the scan code from bit 16,
    // and bit 30 when the key was down already. For Enter with scan code 0x1C a first press gives
    // 0x001C0001 and a repeat 0x401C0001.
    const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16) |
                        (repeat ? LPARAM{1} << 30 : 0);
    MSG message{GetFocus(), WM_KEYDOWN, key, down, 0, {}};
    brisel::win32::dispatchMessage(message);
    // Handling a key can put further messages in the queue. They are worked off here because the
    // tests read the text or the focus as soon as press returns.
    brisel::dialogs::processMessages();
    // A repeat is a further WM_KEYDOWN without a WM_KEYUP.
    if (repeat) return;
    // The focus is asked for again, since the key may have moved it, as Tab does. Bits 30 and 31
    // say that the key was down and is now being released.
    MSG release{GetFocus(), WM_KEYUP, key, down | (LPARAM{3} << 30), 0, {}};
    brisel::win32::dispatchMessage(release);
    brisel::dialogs::processMessages();
}

// The clipboard's owner while a test puts something on it, as another program would.
HWND otherProgram() {
    // Made at the first call and kept for the later ones. It is a window without size that is
    // never shown, and it exists so that the clipboard's owner is none of the form's windows.
    static HWND window = CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP, 0, 0, 0, 0,
                                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return window;
}

// The order matters: EmptyClipboard makes the window that opened the clipboard its owner, and only
// then may data be set. ASSERT_TRUE returns from this function alone, which has to return void for
// that, and the calling test runs on.
void putUnicodeText(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(otherProgram()));
    EmptyClipboard();
    // The extra wchar_t is for the closing NUL, by which readers of CF_UNICODETEXT find the end:
    // "xyz" takes 4 units, 8 bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    // Once this succeeds the block belongs to the system, so it is neither freed nor written to
    // afterwards.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// Reads the clipboard back as another program would. A clipboard that cannot be opened gives
// "<closed>", which shows in the failed comparison, and one without Unicode text gives an empty
// string.
std::wstring unicodeText() {
    if (!OpenClipboard(otherProgram())) return L"<closed>";
    std::wstring text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        // The characters are copied up to the NUL while the block is locked. The handle stays the
        // clipboard's and is not freed.
        text = static_cast<const wchar_t*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

// Brisel's own format: the bytes' length, then the bytes.
UINT bytesFormat() { return RegisterClipboardFormatW(L"Brisel bytes"); }

// Binary mode keeps "\r\n" as it stands in the file, so comparisons are of the very bytes. A file
// that cannot be opened gives an empty string and no error.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The pixels of a window as the screen shows them.
struct Pixels {
    explicit Pixels(HWND window) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        GetClientRect(window, &area);
        // Read from the window's own pixels, which the system may show on the screen later.
        HDC source = GetDC(window);
        HDC copy = CreateCompatibleDC(source);
        HBITMAP bitmap = CreateCompatibleBitmap(source, area.right, area.bottom);
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, area.right, area.bottom, source, 0, 0, SRCCOPY);
        SelectObject(copy, old);
        BITMAPINFO format{};
        format.bmiHeader = {
            sizeof(BITMAPINFOHEADER), area.right, -area.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<RGBQUAD> read(static_cast<std::size_t>(area.right * area.bottom));
        GetDIBits(copy, bitmap, 0, static_cast<UINT>(area.bottom), read.data(), &format,
                  DIB_RGB_COLORS);
        for (const RGBQUAD& pixel : read)
            colours.push_back(RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue));
        // The bitmap can be deleted because it was taken out of the memory DC above. The two DCs
        // go back differently: DeleteDC for the one created here, ReleaseDC for the one borrowed
        // with GetDC.
        DeleteObject(bitmap);
        DeleteDC(copy);
        ReleaseDC(window, source);
    }

    // How many pixels are near `colour`.
    int countNear(COLORREF colour) const {
        int found = 0;
        for (COLORREF pixel : colours) {
            // The limit of 90 also keeps the colours used below apart: the orange (255, 128, 64)
            // is 0 + 128 + 64 = 192 away from red, so an orange caption does not count as a red
            // one.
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

// GoogleTest makes a new object of this class for each test, so no test sees the form or the files
// of another. What does outlast a test, the clipboard and TMemo::capacity, is reset by SetUp and
// TearDown.
class Win32Window : public testing::Test {
protected:
    // The clipboard is emptied before the form is made, so that a text left by an earlier test
    // cannot influence it. The form is built on the global Application, which main starts before
    // the tests run.
    void SetUp() override {
        std::random_device random;
        // The random number keeps the folders of runs at the same time apart.
        m_folder = fs::temp_directory_path() / ("brisel-win32-" + std::to_string(random()));
        fs::create_directories(m_folder);
        brisel::driver::clearClipboard();
        m_form = std::make_unique<TForm1>(Application);
        brisel::driver::showWindow(*m_form);
    }

    // The form goes first, so that its windows are gone before the folder is deleted. The capacity
    // is shared by all memos, and a test that lowers it would otherwise leave it low for the next
    // one. With an error_code, remove_all reports a file it cannot delete without throwing.
    void TearDown() override {
        m_form.reset();
        TMemo::capacity = TMemo::defaultCapacity;
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // The stream is a temporary that ends with its statement, so the file is flushed and closed
    // before a caller gets the path and opens it.
    fs::path write(const char* name, const std::string& bytes) const {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
        return m_folder / name;
    }

    // Loads a file through "Load File" and builds its table.
    void loadAndCreate(const fs::path& listing) {
        // The answer has to be arranged before the click, because the click is what opens the
        // dialog. B_Create comes last, as it needs the listing that the load brings.
        brisel::driver::confirmNextFileDialog(listing.string());
        m_form->B_LoadFile->click();
        m_form->B_Create->click();
    }

    fs::path m_folder;
    std::unique_ptr<TForm1> m_form;
};

TEST_F(Win32Window, ProgramResourcesGiveTheIconTheVersionAndTheManifest) {
    // The icon in 16 and 32 pixels, each in 16 colours, 256 colours and true colour.
    HRSRC group = FindResourceW(nullptr, L"BRISEL", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, group)));
    const WORD entries = *reinterpret_cast<const WORD*>(directory + 4);
    std::vector<std::pair<int, int>> sizes;
    for (WORD entry = 0; entry < entries; ++entry) {
        const BYTE* at = directory + 6 + 14 * entry;
        // The pair is width and bits per pixel, so {32, 8} is the image of 32 pixels in 256
        // colours. For the third entry, at 6 + 28 = 34, the depth is read at byte 40.
        sizes.emplace_back(at[0], *reinterpret_cast<const WORD*>(at + 6));
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{
                         {16, 4}, {16, 8}, {16, 32}, {32, 4}, {32, 8}, {32, 32}}));

    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::vector<BYTE> version(GetFileVersionInfoSizeW(program, nullptr));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(
        GetFileVersionInfoW(program, 0, static_cast<DWORD>(version.size()), version.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(toUtf8(text), BRISEL_VERSION);

    // The manifest: Windows's common controls 6 and per-monitor DPI awareness.
    ACTCTX_SECTION_KEYED_DATA controls{};
    // The size must be filled in before the call, which uses it to check the structure it is
    // given.
    controls.cbSize = sizeof controls;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &controls));
    // Only the kind of awareness is compared; both versions of the per-monitor context give this
    // value.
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
    // At 120 dpi the division cuts the added half off again: (604 * 120 + 60) / 120 is 604. At 96
    // dpi it is 58044 / 120 = 483.
    const auto onScreen = [dpi](int design) { return (design * dpi + 60) / 120; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT place{};
        GetWindowRect(windowOf(*c.control), &place);
        MapWindowPoints(nullptr, windowOf(*m_form), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, onScreen(c.left));
        EXPECT_EQ(place.top, onScreen(c.top));
        EXPECT_EQ(place.right - place.left, onScreen(c.width));
        EXPECT_EQ(place.bottom - place.top, onScreen(c.height));
    }
    RECT client{};
    GetClientRect(windowOf(*m_form), &client);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height: 778 by 587
    // at 96 dpi.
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
        const auto narrow =
            sci(c.memo, SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>("iiii"));
        const auto wide =
            sci(c.memo, SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>("WWWW"));
        // The comparison works both ways: a note in a fixed pitch face fails just as a work area
        // in a proportional one does.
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
    // More than 20 pixels are asked for, so a few stray ones do not pass for a caption.
    EXPECT_GT(Pixels(windowOf(*m_form->B_Create)).countNear(red), 20);
    EXPECT_EQ(Pixels(windowOf(*m_form->B_LoadFile)).countNear(red), 0);
    EXPECT_GT(Pixels(windowOf(*m_form->Memo1)).countNear(orange), 20);
    EXPECT_GT(Pixels(windowOf(*m_form->Label2)).countNear(RGB(0, 0, 0)), 20);
}

TEST_F(Win32Window, WorkAreasShowBothScrollBarsAlwaysAndTheNotesNone) {
    m_form->M_Log->Lines->setText("short\r\n");
    m_form->M_CapOut->Lines->setText(std::string(3000, 'x') + "\r\n" + std::string(200, '\n'));
    brisel::dialogs::processMessages();
    for (const TMemo* area : {m_form->M_CapOut, m_form->M_Table, m_form->M_Log}) {
        // Windows keeps these two style bits in step with a standard bar's being shown or hidden,
        // so they tell whether the bars are there without looking at pixels.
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
    EXPECT_GE(vertical.nMax + 1, m_form->M_CapOut->Lines->count());
}

TEST_F(Win32Window, HintsShowOnTheirControlsEvenWhileDisabled) {
    HWND tooltip = nullptr;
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
        // The size and the text buffer must be set before the message is sent: the size tells the
        // tooltip which structure it gets, and the hint's text is written into the buffer.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.lpszText = text;
        SendMessageW(tooltip, TTM_ENUMTOOLSW, index, reinterpret_cast<LPARAM>(&tool));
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
    EXPECT_EQ(hints, expected);
}

// Each case starts on M_CapOut and presses Tab once for each entry of its order. The last entry is
// M_CapOut again, so the test covers one full round.
TEST_F(Win32Window, TabVisitsTheEnabledControlsInTheDesignOrder) {
    struct Case {
        const char* name;
        bool loaded;
        bool backwards;
        std::vector<const TControl*> order;
    };
    const TForm1& f = *m_form;
    const Case cases[] = {
        {"at start",
         false,
         false,
         {f.M_Table, f.B_LoadFile, f.M_Log, f.B_Paste, f.Memo1, f.Button1, f.Memo2, f.M_CapOut}},
        {"at start, Shift+Tab",
         false,
         true,
         {f.Memo2, f.Button1, f.Memo1, f.B_Paste, f.M_Log, f.B_LoadFile, f.M_Table, f.M_CapOut}},
        {"with a listing loaded",
         true,
         false,
         {f.M_Table, f.B_LoadFile, f.B_Create, f.M_Log, f.B_Paste, f.Memo1, f.Button1, f.Memo2,
          f.M_CapOut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enabling the button is enough for the loaded case. While it is disabled, Tab passes it
        // by, which is why the first two orders lack it.
        m_form->B_Create->setEnabled(c.loaded);
        m_form->M_CapOut->setFocus();
        const std::string before(m_form->M_CapOut->Lines->text());
        std::vector<const TControl*> visited;
        for (std::size_t step = 0; step < c.order.size(); ++step) {
            if (c.backwards) {
                // Shift is held for this one press and let go at the closing brace, before the
                // focus is looked up.
                Modifiers shift{VK_SHIFT};
                press(VK_TAB);
            } else {
                press(VK_TAB);
            }
            const TControl* focused = nullptr;
            // Only the controls of the expected order are asked. If the focus went anywhere else,
            // `focused` stays null and the comparison below fails.
            for (const TControl* control : c.order)
                if (control->focused()) focused = control;
            visited.push_back(focused);
        }
        EXPECT_EQ(visited, c.order);
        // Tab left the text areas without typing a tab into them.
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), before);
    }
}

TEST_F(Win32Window, EnterAndSpaceClickTheFocusedButtonOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, bool>> keys;  // key, automatic repeat
        int clicks;
    };
    const Case cases[] = {
        {"Enter", {{VK_RETURN, false}}, 1},
        {"Enter held down", {{VK_RETURN, false}, {VK_RETURN, true}, {VK_RETURN, true}}, 1},
        {"Space", {{VK_SPACE, false}}, 1},
        {"Enter twice", {{VK_RETURN, false}, {VK_RETURN, false}}, 2},
    };
    int clicks = 0;
    m_form->B_Paste->setOnClick([&clicks](TObject*) { ++clicks; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler counts over all cases, so the count starts again for each one.
        clicks = 0;
        m_form->B_Paste->setFocus();
        // In "Enter held down" the first press counts and the two repeats must not, giving 1; two
        // separate presses give 2.
        for (const auto& [key, repeat] : c.keys) press(key, repeat);
        EXPECT_EQ(clicks, c.clicks);
        // The focused button, not a default one: Load File was not clicked.
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "");
    }
}

// press takes virtual key codes, where 'A' is the letter's key, so without Shift it types "a".
// Ctrl+B and Ctrl+Q would arrive as the control characters 0x02 and 0x11, which must not end up in
// the text.
TEST_F(Win32Window, EnterStartsALineInATextAreaAndCtrlKeysTypeNothing) {
    m_form->M_Table->setFocus();
    press('A');
    press(VK_RETURN);
    {
        Modifiers control{VK_CONTROL};
        press('B');
        press('Q');
    }
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), "a\r\n");
}

TEST_F(Win32Window, ClipboardKeysUseWindows1252BothWays) {
    // Copy: Unicode decoded from Windows-1252 for other programs, the bytes for Brisel.
    const std::string bytes = "\x80\x81\x9f caf\xe9\r\n";
    m_form->M_Table->Lines->setText(bytes);
    m_form->M_Table->setFocus();
    m_form->M_Table->selectAll();
    {
        Modifiers control{VK_CONTROL};
        press('C');
    }
    // In Windows-1252 0x80 is the euro sign, 0x9F a Y with diaeresis and 0xE9 an e with acute.
    // 0x81 has no character there and comes out as the control character U+0081, so that no byte
    // is lost.
    EXPECT_EQ(unicodeText(), L"\u20ac\u0081\u0178 caf\u00e9\r\n");
    m_form->M_Log->setFocus();
    {
        Modifiers control{VK_CONTROL};
        press('V');
    }
    EXPECT_EQ(std::string(m_form->M_Log->Lines->text()), bytes);

    // Paste from another program: "?" for what Windows-1252 lacks, never a look-alike.
    struct Case {
        const char* name;
        std::wstring text;
        std::string bytes;
        std::initializer_list<int> keys;
        UINT key;
    };
    // The Polish letter U+0142 becomes "?" and not "l". U+1F600 takes two UTF-16 units but gives a
    // single "?", and so does a surrogate standing alone.
    const Case cases[] = {
        {"Ctrl+V", L"\u0142\u20ac\u00e9", "?\x80\xe9", {VK_CONTROL}, 'V'},
        {"Shift+Insert", L"a\U0001F600b", "a?b", {VK_SHIFT}, VK_INSERT},
        {"Ctrl+V of lone surrogates",
         std::wstring{L'x', wchar_t(0xDC00), L'y'},
         "x?y",
         {VK_CONTROL},
         'V'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_form->M_CapOut->clear();
        m_form->M_CapOut->setFocus();
        putUnicodeText(c.text);
        {
            Modifiers held(c.keys);
            press(c.key);
        }
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), c.bytes);
    }

    // Cut: the selection goes to the clipboard and out of the area.
    m_form->M_CapOut->Lines->setText("cut me");
    m_form->M_CapOut->setFocus();
    m_form->M_CapOut->selectAll();
    {
        Modifiers control{VK_CONTROL};
        press('X');
    }
    // Both halves are checked, since a cut that only copied or only deleted would pass one of
    // them.
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "");
    EXPECT_EQ(unicodeText(), L"cut me");
}

// A global block may be larger than what was asked for, so its size does not tell where the text
// ends; the length in front does. The cases write such blocks by hand, next to a Unicode text that
// shows when Brisel's own format was not taken.
TEST_F(Win32Window, BriselsOwnClipboardBlockIsReadByItsLengthNotItsSize) {
    struct Case {
        const char* name;
        std::string stored;    // what the block holds after its length
        std::uint64_t length;  // the length written in front
        std::size_t spare;     // bytes the block has beyond them
        std::string pasted;
    };
    // The first block has 8 + 4 + 13 = 25 bytes, of which 4 are text, with a NUL inside that must
    // not end it. The empty text has a valid length of 0 and must paste nothing rather than
    // "unicode".
    const Case cases[] = {
        {"a block larger than its bytes", std::string("a\0b\x81", 4), 4, 13,
         std::string("a\0b\x81", 4)},
        {"an empty text", "", 0, 7, ""},
        // A length past the block's end is no block of Brisel's: the Unicode text is taken.
        {"a length past the block", "abc", 1000, 0, "unicode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenClipboard(otherProgram()));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8 + c.stored.size() + c.spare);
        auto* at = static_cast<char*>(GlobalLock(block));
        // The spare bytes are filled with 'Z', so a paste that reads beyond the length shows it in
        // the area's text.
        std::memset(at, 'Z', 8 + c.stored.size() + c.spare);
        std::memcpy(at, &c.length, 8);
        std::memcpy(at + 8, c.stored.data(), c.stored.size());
        GlobalUnlock(block);
        SetClipboardData(bytesFormat(), block);
        // The size of the literal includes its NUL: 8 units, 16 bytes.
        HGLOBAL unicode = GlobalAlloc(GMEM_MOVEABLE, sizeof L"unicode");
        std::memcpy(GlobalLock(unicode), L"unicode", sizeof L"unicode");
        GlobalUnlock(unicode);
        SetClipboardData(CF_UNICODETEXT, unicode);
        CloseClipboard();
        // The paste replaces what the area held, so each case sees its own text and none from the
        // case before.
        m_form->B_Paste->click();
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), c.pasted);
    }
}

TEST_F(Win32Window, DroppedFilesLoadTheFirstOneOnTheFormAndOnATextArea) {
    const fs::path first = write("first.txt", "first\r\n");
    const fs::path second = write("second.txt", "second\r\n");
    // The drop's block as the shell makes it: the names, each ended by a NUL, then a NUL.
    const std::wstring names = first.wstring() + L'\0' + second.wstring() + L'\0' + L'\0';
    // Each call makes a new block, because a block that is handed over, as to the clipboard below,
    // belongs to the receiver and cannot be used again.
    const auto dropBlock = [&] {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DROPFILES) + names.size() * 2);
        // The first member is the distance from the block's start to the names, which follow the
        // header at once. The closing TRUE says that the names are in UTF-16.
        auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
        *drop = DROPFILES{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
        std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                    names.size() * 2);
        GlobalUnlock(block);
        return block;
    };

    // From a program that sends the old message.
    SendMessageW(windowOf(*m_form), WM_DROPFILES, reinterpret_cast<WPARAM>(dropBlock()), 0);
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "first\r\n");
    EXPECT_TRUE(m_form->B_Create->enabled());

    // From Explorer, through the drop target of a text area.
    m_form->M_CapOut->clear();
    // The files go by way of the clipboard because OleGetClipboard then gives an IDataObject with
    // them, as a drag from another program would bring.
    ASSERT_TRUE(OpenClipboard(otherProgram()));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, dropBlock());
    CloseClipboard();
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    // OLE keeps a window's registered drop target in this property. Reading it adds no reference,
    // so the target is not released here, unlike `data`.
    auto* target =
        static_cast<IDropTarget*>(GetPropW(windowOf(*m_form->M_Table), L"OleDropTargetInterface"));
    ASSERT_NE(target, nullptr);
    // On the way in this is what the source allows, on the way out what the target chooses. Copy
    // alone must come back, as after a move the source might delete its files.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    RECT area{};
    GetWindowRect(windowOf(*m_form->M_Table), &area);
    // Drop targets are given screen coordinates, so the point is taken from the window's screen
    // rectangle, 20 pixels inside it.
    const POINTL point{area.left + 20, area.top + 20};
    EXPECT_EQ(target->DragEnter(data, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    // DragEnter has overwritten the value with its choice, so the source's offer is set anew for
    // the drop.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->Drop(data, 0, point, &effect), S_OK);
    data->Release();
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "first\r\n");
    // The files were dropped on M_Table, yet the listing goes to M_CapOut and the area under the
    // mouse stays empty.
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), "");

    // Text dropped on an area still goes into it, as Windows-1252 with "?" for what it lacks.
    putUnicodeText(L"dropped \u0142\u20ac");
    // The clipboard has new content, so a new data object is fetched; the first one was released
    // above.
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data, 0, point, &effect), S_OK);
    EXPECT_EQ(target->Drop(data, 0, point, &effect), S_OK);
    data->Release();
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), "dropped ?\x80");
}

// SCI_GETSELECTIONHIDDEN answers 1 when Scintilla does not draw the selection. The queue is
// emptied after each change of focus so that its effects have arrived before the question.
TEST_F(Win32Window, TheSelectionShowsOnlyWhileTheAreaHasTheFocus) {
    m_form->M_Table->Lines->setText("table\r\n");
    m_form->M_Table->selectAll();
    m_form->M_Table->setFocus();
    brisel::dialogs::processMessages();
    EXPECT_EQ(sci(m_form->M_Table, SCI_GETSELECTIONHIDDEN), 0);
    m_form->B_LoadFile->setFocus();
    brisel::dialogs::processMessages();
    EXPECT_EQ(sci(m_form->M_Table, SCI_GETSELECTIONHIDDEN), 1);
}

// Here setModified(false) is the mark. 'A' is the first change after it and is reported, 'B' is
// not because the area counts as changed already, and 'C' is reported after the second mark, which
// makes 2. A report from setModified itself would also spoil the count.
TEST_F(Win32Window, TypingReportsTheFirstChangeAfterEachMark) {
    int reports = 0;
    m_form->M_Table->setOnModified([&reports] { ++reports; });
    m_form->M_Table->setModified(false);
    m_form->M_Table->setFocus();
    press('A');
    press('B');
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(m_form->M_Table->modified());
    m_form->M_Table->setModified(false);
    press('C');
    EXPECT_EQ(reports, 2);
}

TEST_F(Win32Window, KeysAndPastesPastTheCapacityAreRefusedWhole) {
    // Seven characters leave room for one: 'A' fills the area to exactly 8, and 'B' is refused.
    TMemo::capacity = 8;
    m_form->M_CapOut->Lines->setText("1234567");
    m_form->M_CapOut->setFocus();
    // Moves the caret to the end, so that the typed letter is added after the text.
    sci(m_form->M_CapOut, SCI_DOCUMENTEND);
    press('A');
    press('B');
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "1234567a");

    // Made after the typing, so the one box counted below is the one for the paste.
    brisel::dialogs::MessageBoxes boxes;
    // With two characters selected the paste would give 8 - 2 + 3 = 9, one too many. It is refused
    // as a whole: the selected "12" stays, and no part of "xyz" goes in.
    sci(m_form->M_CapOut, SCI_SETSEL, 0, 2);
    putUnicodeText(L"xyz");
    {
        Modifiers control{VK_CONTROL};
        press('V');
    }
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "1234567a");
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(toUtf8(boxes.text), "Text exceeds memo capacity.");
}

TEST_F(Win32Window, TheErrorBoxHasTheTitleAStopIconAndOneButton) {
    // Must exist before the click, since the box comes up while the click is being handled.
    brisel::dialogs::MessageBoxes boxes;
    brisel::driver::confirmNextFileDialog((m_folder / "missing.txt").string());
    m_form->B_LoadFile->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(toUtf8(boxes.caption), "Brisel");
    EXPECT_EQ(toUtf8(boxes.text), "Cannot open file " + (m_folder / "missing.txt").string() +
                                      ": No such file or directory.");
    // LoadIconW returns a shared handle for a system icon, so comparing handles is enough to
    // recognise it.
    EXPECT_EQ(boxes.icon, LoadIconW(nullptr, IDI_HAND));
    EXPECT_EQ(boxes.buttons, 1);
}

TEST_F(Win32Window, FailedSavesAndLoadsSayWhy) {
    loadAndCreate(write("listing.txt", "listing\r\n"));
    write("held.brs", "kept");
    write("read-only.brs", "kept");
    SetFileAttributesW((m_folder / "read-only.brs").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
    // Another program holding the file open without sharing it, as Excel holds a workbook.
    HANDLE held =
        CreateFileW((m_folder / "held.brs").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The file is opened with share mode 0, so further attempts to open it fail until the handle
    // is closed. That holds within the same process too, which lets the test play the other
    // program.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Case {
        const char* name;
        TButton* button;
        std::string message;  // after the full path
    };
    // The third name lies in a folder that does not exist, so a file cannot even be created there.
    // In the fourth, "nul" is a device name for Windows also with an extension behind it.
    const Case cases[] = {
        {"held.brs", m_form->B_SaveTable, ": it is open in another program."},
        {"read-only.brs", m_form->B_SaveTable, ": it is read-only."},
        {"missing\\table.brs", m_form->B_SaveTable, ": No such file or directory."},
        {"nul.brs", m_form->B_SaveTable, ": the name is reserved for a device."},
        {"held.brs", m_form->B_LoadFile, ": it is open in another program."},
        {"missing.txt", m_form->B_LoadFile, ": No such file or directory."},
    };
    for (const Case& c : cases) {
        const std::string path = (m_folder / c.name).string();
        SCOPED_TRACE(c.button->name() + " " + path);
        brisel::dialogs::MessageBoxes boxes;
        brisel::driver::confirmNextFileDialog(path);
        c.button->click();
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(toUtf8(boxes.text),
                  std::string(c.button == m_form->B_SaveTable ? "Cannot create file "
                                                              : "Cannot open file ") +
                      path + c.message);
        // The load emptied the listing area; the next save needs a table, which stays.
        if (c.button == m_form->B_LoadFile) loadAndCreate(m_folder / "listing.txt");
    }
    // The handle is closed and the read-only mark removed before the files are read back, and so
    // that TearDown can delete them.
    CloseHandle(held);
    SetFileAttributesW((m_folder / "read-only.brs").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    // The old contents show that the refused saves did not empty the files before failing.
    EXPECT_EQ(readFile(m_folder / "held.brs"), "kept");
    EXPECT_EQ(readFile(m_folder / "read-only.brs"), "kept");
}

TEST_F(Win32Window, TheSaveDialogFiltersByThePatternAndWritesTheNameAsTyped) {
    write("a.brs", "a");
    write("b.brs", "b");
    write("c.txt", "c");
    fs::create_directory(m_folder / "folder");
    loadAndCreate(write("listing.txt", "listing\r\n"));

    std::wstring offered;
    std::vector<std::wstring> listedFirst;
    std::vector<std::wstring> listedAfterPattern;
    bool stayedOpen = false;
    // The steps run inside the dialog while the click below waits for it, and the results are
    // gathered in variables of the test. They are compared after the click has returned.
    brisel::dialogs::answerNextFileDialog([&](HWND dialog) {
        offered = brisel::dialogs::fileName(dialog);
        // Into the test's folder, where the pattern then lists what it matches.
        brisel::dialogs::typeFileName(dialog, (m_folder / "*.brs").wstring());
        brisel::dialogs::press(dialog, IDOK);
        // The dialog has to work off OK before its list can be read, so each following step is put
        // off with `later`. `dialog` is captured by value because it is a parameter of a function
        // that has returned by then; the results can be captured by reference, as the test is
        // still waiting in the click.
        brisel::dialogs::later([&, dialog] {
            listedFirst = brisel::dialogs::listedNames(dialog);
            brisel::dialogs::typeFileName(dialog, L"*.txt");
            brisel::dialogs::press(dialog, IDOK);
            brisel::dialogs::later([&, dialog] {
                // A pattern followed by OK must filter the list and leave the dialog open, where a
                // plain name would close it.
                stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
                listedAfterPattern = brisel::dialogs::listedNames(dialog);
                brisel::dialogs::typeFileName(dialog, L"table");
                brisel::dialogs::press(dialog, IDOK);
            });
        });
    });
    m_form->B_SaveTable->click();
    EXPECT_EQ(offered, L"*.brs");
    // The subfolder is listed under either pattern, because the pattern applies to files.
    EXPECT_EQ(listedFirst, (std::vector<std::wstring>{L"folder", L"a.brs", L"b.brs"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(listedAfterPattern, (std::vector<std::wstring>{L"folder", L"c.txt", L"listing.txt"}));
    // The name as typed, with no extension added; no file named after a pattern.
    EXPECT_EQ(readFile(m_folder / "table"), std::string(m_form->M_Table->Lines->text()));
    EXPECT_FALSE(fs::exists(m_folder / "*.brs"));
    EXPECT_FALSE(fs::exists(m_folder / "table.brs"));
}

TEST_F(Win32Window, BothFileDialogsNameTheirFileTypes) {
    // Saving needs a table, so one is built before the save dialog is asked for its types.
    loadAndCreate(write("listing.txt", "listing\r\n"));
    struct Dialog {
        TButton* button;
        std::vector<std::wstring> types;
    };
    const Dialog dialogs[] = {
        {m_form->B_LoadFile, {L"All files (*.*)"}},
        {m_form->B_SaveTable, {L"Tables of estimates (*.brs)", L"All files (*.*)"}},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.button->name());
        std::vector<std::wstring> types;
        brisel::dialogs::answerNextFileDialog([&](HWND dialog) {
            types = brisel::dialogs::fileTypes(dialog);
            // Cancelling closes the dialog without loading or saving, so the next button can be
            // tried with the same table.
            brisel::dialogs::press(dialog, IDCANCEL);
        });
        d.button->click();
        EXPECT_EQ(types, d.types);
    }
}

TEST_F(Win32Window, TheOpenDialogOffersTheFileLoadedLast) {
    const fs::path listing = write("listing.txt", "listing\r\n");
    brisel::driver::confirmNextFileDialog(listing.string());
    m_form->B_LoadFile->click();
    std::wstring offered;
    brisel::dialogs::answerNextFileDialog([&](HWND dialog) {
        // The name is read before the dialog is cancelled, since its controls are gone afterwards.
        offered = brisel::dialogs::fileName(dialog);
        brisel::dialogs::press(dialog, IDCANCEL);
    });
    m_form->B_LoadFile->click();
    // The dialog shows the name in the folder that it opened in.
    EXPECT_EQ(offered, L"listing.txt");
    // Cancelling the second dialog replaces the listing loaded before with this message.
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "No File loaded!!\r\n");
}

}  // namespace

// InitGoogleTest comes first and takes its own options out of the arguments. The application lives
// in main until RUN_ALL_TESTS has returned, so it outlives the form of each test.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TApplication application;
    brisel::driver::startApplication(application);
    return RUN_ALL_TESTS();
}
