// SPDX-License-Identifier: GPL-3.0-or-later
// The behaviour table's driver on Windows: Windows's own file dialogs and message boxes,
// answered from within their modal loops. A hook sees each dialog as it is activated and posts
// the answer to a window of the driver's, which the dialog's loop then runs: no timers, no
// sleeps.
#include "window_driver.h"

#include <windows.h>
// The controls' declarations need windows.h first.
#include <commctrl.h>

#include <cstring>
#include <string>

#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_results_window.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"

using brisel::win32::toUtf8;
using brisel::win32::toWide;

namespace {

// One hidden window, created on the first call and reused by later ones. Clipboard calls below
// open the clipboard in its name, so a copy placed by the driver belongs to this window and not to
// one of the program's forms.
HWND clipboardOwner() {
    static HWND owner =
        CreateWindowExW(0, L"STATIC", L"clipboard of another program", WS_POPUP, 0, 0, 0, 0,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return owner;
}

}  // namespace

namespace brisel::driver {

void startApplication(TApplication& application) {
    application.initialize();
    application.setTitle("Brisel");
}

void showWindow(TForm& form) {
    form.show();
    HWND window = brisel::win32::windowOf(form);
    SetForegroundWindow(window);
    // Runs what showing and activating the window left in the message queue, so that the caller
    // starts with a settled window.
    brisel::dialogs::processMessages();
}

namespace {

// Written by the answer to each file dialog, confirmed or cancelled, and kept until the next
// dialog overwrites it.
std::wstring offeredName;

}  // namespace

// Only registers the answer and returns, so it must be called before the click that opens the
// dialog. The lambda holds its own copy of the path because it runs after this call has ended.
void confirmNextFileDialog(const std::string& path) {
    brisel::dialogs::answerNextFileDialog([path](HWND dialog) {
        // Read before typing, which replaces the name the program offered.
        offeredName = brisel::dialogs::fileName(dialog);
        brisel::dialogs::typeFileName(dialog, toWide(path));
        brisel::dialogs::press(dialog, IDOK);
    });
}

std::string lastOfferedName() { return toUtf8(offeredName); }

void cancelNextFileDialog() {
    brisel::dialogs::answerNextFileDialog([](HWND dialog) {
        offeredName = brisel::dialogs::fileName(dialog);
        brisel::dialogs::press(dialog, IDCANCEL);
    });
}

// Leaves the clipboard as it was when it cannot be opened.
void setClipboardText(const std::string& text) {
    const std::wstring wide = toWide(text);
    if (!OpenClipboard(clipboardOwner())) return;
    // Besides discarding the old content, this makes the window that opened the clipboard its
    // owner, which SetClipboardData relies on.
    EmptyClipboard();
    // The clipboard takes text as a movable block that includes the terminating null: "abc" needs
    // 4 wide characters, 8 bytes on Windows.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    // Once this succeeds the block belongs to the system, which is why it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// Gives an empty string both when the clipboard cannot be opened and when it holds no text.
std::string clipboardText() {
    if (!OpenClipboard(clipboardOwner())) return {};
    std::string text;
    // The handle stays the clipboard's property: it is locked, copied and unlocked before the
    // clipboard closes, and not freed.
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        text = toUtf8(static_cast<const wchar_t*>(GlobalLock(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

void clearClipboard() {
    if (!OpenClipboard(clipboardOwner())) return;
    EmptyClipboard();
    CloseClipboard();
}

namespace {

// Looks the window up anew on each call, so no pointer outlives a closed window. A hidden results
// window counts as none, and callers get null for it.
TResultsWindow::Impl* resultsWindow() {
    TResultsWindow::Impl* results =
        TResultsWindow::Impl::of(FindWindowW(brisel::win32::resultsClassName, nullptr));
    return results && IsWindowVisible(results->window) ? results : nullptr;
}

std::string textOf(HWND window) {
    // The reported length leaves out the terminating null and may exceed the real one, so the
    // buffer gets one more character and is then cut to the count actually copied. "Total" takes a
    // buffer of 6 and is cut to 5.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return toUtf8(text);
}

// Sends a control's notification to the results window, as the control sends it.
LRESULT notify(TResultsWindow::Impl& results, NMHDR& header, HWND from, UINT code) {
    // Callers may pass the header at the start of a larger structure. SendMessageW returns only
    // after the window has handled the notification, so the structure can live on the caller's
    // stack and its changed fields can be read afterwards.
    header.hwndFrom = from;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
    header.code = code;
    return SendMessageW(results.window, WM_NOTIFY, header.idFrom,
                        reinterpret_cast<LPARAM>(&header));
}

}  // namespace

// Reads the view from the live controls, cell by cell; without a visible results window the
// default view is returned.
ResultsView resultsView() {
    ResultsView view;
    TResultsWindow::Impl* results = resultsWindow();
    if (!results) return view;
    view.open = true;
    const int rows = ListView_GetItemCount(results->table);
    HWND header = ListView_GetHeader(results->table);
    const int columns = Header_GetItemCount(header);
    for (int row = 0; row < rows; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; ++column) {
            wchar_t text[1024] = {};
            ListView_GetItemText(results->table, row, column, text, 1024);
            cells.push_back(toUtf8(text));
        }
        view.rows.push_back(std::move(cells));
    }
    view.summary = textOf(results->summary);
    const bool tabs = IsWindowVisible(results->tabs), list = IsWindowVisible(results->list);
    // Visible tabs take precedence over the list, and the sections below are read from whichever
    // control was chosen.
    view.picker = tabs ? "tabs" : list ? "list" : "none";
    if (tabs) {
        for (int tab = 0; tab < TabCtrl_GetItemCount(results->tabs); ++tab) {
            wchar_t text[256] = {};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = 256;
            TabCtrl_GetItem(results->tabs, tab, &item);
            view.sections.push_back(toUtf8(text));
        }
        // The index counts from 0 and is -1 when no tab is selected.
        view.shownSection = TabCtrl_GetCurSel(results->tabs);
    } else if (list) {
        const auto count = static_cast<int>(SendMessageW(results->list, CB_GETCOUNT, 0, 0));
        for (int item = 0; item < count; ++item) {
            wchar_t text[256] = {};
            SendMessageW(results->list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
            view.sections.push_back(toUtf8(text));
        }
        view.shownSection = static_cast<int>(SendMessageW(results->list, CB_GETCURSEL, 0, 0));
    }
    return view;
}

// Sums up a cell's look in words, in the fixed order bold, tinted, spans, followed by the hint in
// braces. A plain cell without a hint gives an empty string.
std::string resultsCellLook(int row, int column) {
    TResultsWindow::Impl* results = resultsWindow();
    if (!results) return "<no results window>";
    // Scrolls the row into view, since the pixel probe and the mouse position below need it inside
    // the list's client area.
    ListView_EnsureVisible(results->table, row, FALSE);
    // The list's drawing of the cell, asked for as the list asks, onto a picture of its own.
    RECT area{};
    GetClientRect(results->table, &area);
    HDC screen = GetDC(results->table);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, area.right, area.bottom);
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    // Gives the context a known font, so that a weight or slant found later comes from the
    // handler's choice.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    HBRUSH ground = CreateSolidBrush(window);
    // Fills the picture with the plain window colour, so a different pixel later means that the
    // handler painted there.
    FillRect(dc, &area, ground);
    DeleteObject(ground);
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    draw.nmcd.hdc = dc;
    draw.clrTextBk = window;
    bool bold = false, tinted = false, spans = false;
    // CDRF_SKIPDEFAULT says that the handler painted the whole row itself, so only the picture can
    // show a tint. Otherwise the handler is asked again for the single cell, and its font and
    // background colour are read.
    if (notify(*results, draw.nmcd.hdr, results->table, NM_CUSTOMDRAW) == CDRF_SKIPDEFAULT) {
        spans = true;
        RECT line{};
        ListView_GetItemRect(results->table, row, &line, LVIR_BOUNDS);
        // Probes 2 pixels in from the left edge at half height: a row from 20 to 38 is read at 29.
        tinted = GetPixel(dc, line.left + 2, (line.top + line.bottom) / 2) != window;
    } else {
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.iSubItem = column;
        notify(*results, draw.nmcd.hdr, results->table, NM_CUSTOMDRAW);
        LOGFONTW font{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        bold = font.lfWeight >= FW_BOLD;
        // Here a tint counts only when the font is italic and the background colour has changed
        // too.
        tinted = font.lfItalic && draw.clrTextBk != window;
    }
    // The original objects go back first, because a bitmap still selected into a context cannot be
    // deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(results->table, screen);

    // The hint of the cell under the mouse, placed in the cell's middle.
    RECT cell{};
    // For column 0 LVIR_BOUNDS would give the whole row, and its middle could lie in another
    // column.
    ListView_GetSubItemRect(results->table, row, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS,
                            &cell);
    POINT middle{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    ClientToScreen(results->table, &middle);
    // The notification below names only the row, so the mouse position is what tells the columns
    // apart.
    SetCursorPos(middle.x, middle.y);
    wchar_t hint[1024] = {};
    NMLVGETINFOTIPW tip{};
    tip.pszText = hint;
    tip.cchTextMax = 1024;
    tip.iItem = row;
    notify(*results, tip.hdr, results->table, LVN_GETINFOTIPW);

    std::string look;
    for (const auto& [holds, word] :
         {std::pair{bold, "bold"}, {tinted, "tinted"}, {spans, "spans"}}) {
        // A space goes before every word but the first: bold and tinted with the hint "x" gives
        // "bold tinted {x}".
        if (holds) look += (look.empty() ? "" : " ") + std::string(word);
    }
    if (hint[0]) look += (look.empty() ? "{" : " {") + toUtf8(hint) + "}";
    return look;
}

void pickResultsRow(int row) {
    TResultsWindow::Impl* results = resultsWindow();
    if (!results) return;
    // As a click on the row: the list selects it and reports the change.
    ListView_SetItemState(results->table, row, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    brisel::dialogs::processMessages();
}

void pickResultsSection(int section) {
    TResultsWindow::Impl* results = resultsWindow();
    if (!results) return;
    if (IsWindowVisible(results->tabs)) {
        // Selecting a tab by message does not raise TCN_SELCHANGE, so the notification a user's
        // click would cause is sent by hand.
        TabCtrl_SetCurSel(results->tabs, section);
        NMHDR header{};
        notify(*results, header, results->tabs, TCN_SELCHANGE);
    } else if (IsWindowVisible(results->list)) {
        // CB_SETCURSEL likewise sends no CBN_SELCHANGE to the parent, hence the WM_COMMAND that
        // follows.
        SendMessageW(results->list, CB_SETCURSEL, section, 0);
        SendMessageW(results->window, WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(results->list), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(results->list));
    }
    brisel::dialogs::processMessages();
}

void pressResultsButton(const std::string& caption) {
    TResultsWindow::Impl* results = resultsWindow();
    if (!results) return;
    // Matches the full caption among the window's direct children; when none fits, nothing is
    // pressed.
    HWND button = FindWindowExW(results->window, nullptr, L"BUTTON", toWide(caption).c_str());
    if (button) SendMessageW(button, BM_CLICK, 0, 0);
    brisel::dialogs::processMessages();
}

void drawResultsWindow() {
    if (TResultsWindow::Impl* results = resultsWindow()) {
        // RDW_UPDATENOW has the painting done before the call returns, child controls included.
        RedrawWindow(results->window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

void closeResultsWindow() {
    if (TResultsWindow::Impl* results = resultsWindow())
        SendMessageW(results->window, WM_CLOSE, 0, 0);
    brisel::dialogs::processMessages();
}

bool clipboardHoldsPicture() {
    if (!OpenClipboard(clipboardOwner())) return false;
    // One of the three picture formats is enough.
    const bool picture = IsClipboardFormatAvailable(CF_ENHMETAFILE) ||
                         IsClipboardFormatAvailable(CF_BITMAP) ||
                         IsClipboardFormatAvailable(CF_DIB);
    CloseClipboard();
    return picture;
}

struct ErrorBoxes::Impl {
    brisel::dialogs::MessageBoxes boxes;
};

ErrorBoxes::ErrorBoxes() : m_impl(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, as deleting it through the pointer requires.
ErrorBoxes::~ErrorBoxes() = default;

int ErrorBoxes::count() const { return m_impl->boxes.count(); }

std::string ErrorBoxes::caption() const { return toUtf8(m_impl->boxes.caption); }

std::string ErrorBoxes::text() const { return toUtf8(m_impl->boxes.text); }

}  // namespace brisel::driver
