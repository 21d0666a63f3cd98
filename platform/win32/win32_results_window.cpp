// SPDX-License-Identifier: GPL-3.0-or-later
// The results window of the Win32 backend: Windows's own list, tabs, drop-down list and buttons
// showing the results model, and the chart drawn with GDI+.
#include "win32_results_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cwchar>

#include "platform/platform_error.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "win32_chart.h"
#include "win32_control.h"
#include "win32_looks.h"
#include "win32_placement.h"
#include "win32_text.h"

using namespace brisel::win32;
using brisel::resultsview::Cell;
using brisel::resultsview::Picker;
using brisel::resultsview::ResultsModel;

namespace {

// Builds the results window, fills it from the model and routes its messages. create makes the
// window and its controls once; show then loads the texts into the model and refreshes the
// controls from it. Windows sends each message to windowProc, which finds the Impl in the window's
// user data and passes it to handle; the controls' WM_NOTIFY messages go on to handleNotification.
// A choice by tab, drop-down list or table row ends in showSection, which takes the chart back to
// its top. The window's dpi and fonts have to be set before the controls are made.
const wchar_t chartClassName[] = L"BriselChart";

struct Command {
    const wchar_t* caption;
    void (TResultsWindow::Impl::*run)();
};
// The order here is that of the buttons and of their ids: create gives entry 2 the id 202, and
// handle subtracts firstButtonId to get index 2 again. The other controls' ids lie below 200, so
// that they give a negative index, which handle rejects.
const Command commands[] = {
    {L"Save Workbook...", &TResultsWindow::Impl::saveWorkbook},
    {L"Save CSV...", &TResultsWindow::Impl::saveCsv},
    {L"Save Chart...", &TResultsWindow::Impl::saveChart},
    {L"Copy Chart", &TResultsWindow::Impl::copyChart},
};
constexpr int firstButtonId = 200;
constexpr int tableId = 101, tabsId = 102, listId = 103;

// Copies `text` into a control's buffer of `size` characters, cut to fit.
void copyInto(const std::string& text, wchar_t* buffer, int size) {
    // A size of 0 must stop here: size - 1 would become a huge unsigned length below, and there is
    // no room for the terminator.
    if (!buffer || size <= 0) return;
    const std::wstring wide = toWide(text);
    // One place is kept for the terminator: with a size of 4, "Total" becomes "Tot" and a null.
    const std::size_t length = std::min(wide.size(), static_cast<std::size_t>(size - 1));
    wide.copy(buffer, length);
    buffer[length] = L'\0';
}

// The static's initialiser runs once, however often this is called, since registering a class name
// again would fail. Its result is kept, so a failure throws on later calls too.
void registerClasses() {
    static const bool registered = [] {
        WNDCLASSEXW window{};
        window.cbSize = sizeof window;
        window.lpfnWndProc = TResultsWindow::Impl::windowProc;
        window.hInstance = programInstance();
        window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window.lpszClassName = resultsClassName;
        window.hIcon = LoadIconW(programInstance(), MAKEINTRESOURCEW(1));
        RegisterClassExW(&window);
        WNDCLASSEXW chart = window;
        chart.lpfnWndProc = TResultsWindow::Impl::chartProc;
        // Without a background brush Windows does not erase the chart before a repaint, which
        // would flicker as it scrolls.
        chart.hbrBackground = nullptr;
        chart.hIcon = nullptr;
        chart.lpszClassName = chartClassName;
        return RegisterClassExW(&chart) != 0;
    }();
    if (!registered) throw PlatformError("Cannot create the results window");
}

}  // namespace

TResultsWindow::Impl::~Impl() {
    if (window) {
        // Messages sent while the window is destroyed would otherwise reach handle on an object
        // that is going away; with the user data cleared, windowProc leaves them to Windows.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    // WM_SETFONT only lends a font to a control, so the fonts are deleted here, after the controls
    // that used them.
    for (HFONT made : {font, boldFont, italicFont, boldItalicFont}) {
        if (made) DeleteObject(made);
    }
}

TResultsWindow::Impl* TResultsWindow::Impl::of(HWND window) {
    wchar_t name[32] = {};
    // The class is checked before the user data is read, since windows of other classes may keep
    // something else there. The result is also null until create has stored the pointer.
    if (!window || !GetClassNameW(window, name, 32) || std::wstring_view(name) != resultsClassName)
        return nullptr;
    return reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TResultsWindow::Impl::create(HWND owner) {
    registerClasses();
    startGdiPlus();
    // Owned by the main window: it stays above it and goes when it goes.
    window =
        CreateWindowExW(WS_EX_CONTROLPARENT, resultsClassName, L"Brisel results",
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, programInstance(), nullptr);
    if (!window) throw PlatformError("Cannot create the results window");
    // Messages sent during CreateWindowExW found no pointer and went to DefWindowProcW, so they
    // could not touch controls that did not exist yet. From here on they reach handle.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (owner) {
        SendMessageW(window, WM_SETICON, ICON_BIG, SendMessageW(owner, WM_GETICON, ICON_BIG, 0));
        SendMessageW(window, WM_SETICON, ICON_SMALL,
                     SendMessageW(owner, WM_GETICON, ICON_SMALL, 0));
    }
    dpi = dpiOf(window);
    makeFonts();
    // Children start with no size, since layOut places them later. For a child window the menu
    // argument carries the control's id. A failure throws out of create and leaves what was made
    // to the destructor.
    auto child = [&](const wchar_t* className, DWORD style, DWORD exStyle, int id,
                     const wchar_t* text = L"") {
        HWND made = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0,
                                    0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    programInstance(), nullptr);
        if (!made) throw PlatformError("Cannot create the results window");
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return made;
    };
    // The list asks for its cells as it draws them, so that a long table opens at once.
    table = child(WC_LISTVIEWW,
                  WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                  WS_EX_CLIENTEDGE, tableId);
    ListView_SetExtendedListViewStyle(table, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                                                 LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP |
                                                 LVS_EX_INFOTIP);
    for (int column = 0; column < ResultsModel::columnCount; ++column) {
        std::wstring title = toWide(ResultsModel::columnTitle(column));
        LVCOLUMNW look{};
        look.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        // A list aligns whole columns: the numbers' to the right, the labels' to the left.
        look.fmt = column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        look.cx = scaled(column == 0 ? 300 : 110, dpi);
        look.pszText = title.data();
        ListView_InsertColumn(table, column, &look);
    }
    summary = child(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, 0);
    tabs = child(WC_TABCONTROLW, WS_TABSTOP | TCS_FOCUSNEVER, 0, tabsId);
    list = child(WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, listId);
    chart = child(chartClassName, WS_VSCROLL, 0, 0);
    for (std::size_t index = 0; index < std::size(commands); ++index) {
        buttons.push_back(child(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0,
                                firstButtonId + static_cast<int>(index), commands[index].caption));
    }
    // Resizing sends WM_SIZE, which runs layOut, so this follows the making of the controls that
    // layOut moves. The integer arithmetic gives 1225 by 975 before scaling.
    SetWindowPos(window, nullptr, 0, 0, scaled(980 * 120 / 96, dpi), scaled(780 * 120 / 96, dpi),
                 SWP_NOMOVE | SWP_NOZORDER);
    keepOnScreen(window, owner);
}

void TResultsWindow::Impl::show(std::string_view tableText, std::string_view listingText,
                                std::string_view listingPath) {
    model.show(tableText, listingText, listingPath);
    // The list is told only the number of rows and asks for their text as it draws. The same
    // number may come with new text, hence the full repaint that follows.
    ListView_SetItemCountEx(table, static_cast<int>(model.rowCount()), LVSICF_NOSCROLL);
    InvalidateRect(table, nullptr, TRUE);
    SetWindowTextW(summary, toWide(model.summary()).c_str());

    // The picker's items are set while it is not drawn; a list of thousands takes them at once.
    const Picker picker = model.picker();
    SendMessageW(tabs, WM_SETREDRAW, FALSE, 0);
    TabCtrl_DeleteAllItems(tabs);
    // Both pickers are emptied, but only the one that the model names is filled. Items go in by
    // section order, so that an item's index is its section's number.
    for (std::size_t section = 0; picker == Picker::tabs && section < model.sectionCount();
         ++section) {
        std::wstring name = toWide(model.sectionName(section));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = name.data();
        TabCtrl_InsertItem(tabs, static_cast<int>(section), &item);
    }
    SendMessageW(tabs, WM_SETREDRAW, TRUE, 0);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    if (picker == Picker::list) {
        // Reserves room for the entries and 40 bytes of text for each, so that the list need not
        // grow step by step: 2000 sections reserve 80,000 bytes.
        SendMessageW(list, CB_INITSTORAGE, model.sectionCount(), model.sectionCount() * 40);
        for (std::size_t section = 0; section < model.sectionCount(); ++section) {
            SendMessageW(list, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(toWide(model.sectionName(section)).c_str()));
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // The order matters: turning redraw on can make a hidden control visible, and layOut then
    // hides the picker that is not used. showPicker comes last, to select the section and show its
    // chart.
    layOut();
    showPicker();
}

// Brings the picker and the chart in line with the section that the model shows. Selecting by
// message sends no change notification back, so showSection is called directly. An unused picker
// has no items, so its count of 0 fails the test and it is left alone.
void TResultsWindow::Impl::showPicker() {
    const int shown = static_cast<int>(model.shownSection());
    if (TabCtrl_GetItemCount(tabs) > shown) TabCtrl_SetCurSel(tabs, shown);
    if (SendMessageW(list, CB_GETCOUNT, 0, 0) > shown) SendMessageW(list, CB_SETCURSEL, shown, 0);
    showSection(shown);
}

// A section of -1, which either picker returns when nothing is selected, leaves the model's
// section as it is; the chart still goes back to its top.
void TResultsWindow::Impl::showSection(int section) {
    if (section >= 0) model.showSection(static_cast<std::size_t>(section));
    chartTop = 0;
    scrollChart(0);
    InvalidateRect(chart, nullptr, FALSE);
}

// Positions are in the picture's units, not in pixels, and top may be out of range. A view of 500
// by 300 pixels and a picture 1000 wide give a scale of 0.5 and 600 visible units; a smallest
// height of 900 then lets chartTop run from 0 to 300.
void TResultsWindow::Impl::scrollChart(int top) {
    // The chart fills its view's width, and keeps its rows readable: a tall one scrolls.
    RECT view{};
    GetClientRect(chart, &view);
    const brisel::chart::Picture picture = brisel::chart::pictureOf(model.shownChart());
    const float scale = view.right > 0 ? static_cast<float>(view.right) / picture.width : 1.0f;
    const int visible = scale > 0 ? static_cast<int>(view.bottom / scale) : 0;
    const int height = std::max(picture.smallestHeight, visible);
    chartTop = std::clamp(top, 0, std::max(height - visible, 0));
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    // The bar stays in view, so that showing it never changes the width the chart scales to.
    bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // nMax is the last unit itself, so Windows allows positions up to nMax - nPage + 1: with a
    // height of 900 and 600 visible that is 300, the same limit as the clamp's.
    bar.nMax = height - 1;
    bar.nPage = static_cast<UINT>(visible);
    bar.nPos = chartTop;
    SetScrollInfo(chart, SB_VERT, &bar, TRUE);
    InvalidateRect(chart, nullptr, FALSE);
}

// Stacks the parts from the top, with y as the next free edge, and sets the buttons at the bottom;
// the chart goes between. It runs after a change of size and after a new model is shown, since the
// rows in view and the kind of picker both move the chart.
void TResultsWindow::Impl::layOut() {
    RECT client{};
    GetClientRect(window, &client);
    const int margin = scaled(10, dpi), gap = scaled(6, dpi);
    const int buttonHeight = scaled(30, dpi), buttonWidth = scaled(130, dpi);
    const int width = client.right - 2 * margin;
    // The table gets room for the rows the model says; the chart takes the rest.
    const int rowHeight = scaled(22, dpi);
    int y = margin;
    const int tableHeight = rowHeight * (model.rowsInView() + 1) + scaled(24, dpi);
    MoveWindow(table, margin, y, width, tableHeight, TRUE);
    y += tableHeight + gap;
    const int summaryHeight = scaled(36, dpi);
    MoveWindow(summary, margin, y, width, summaryHeight, TRUE);
    y += summaryHeight;
    const Picker picker = model.picker();
    ShowWindow(tabs, picker == Picker::tabs ? SW_SHOW : SW_HIDE);
    ShowWindow(list, picker == Picker::list ? SW_SHOW : SW_HIDE);
    if (picker != Picker::none) {
        const int pickerHeight = scaled(28, dpi);
        HWND shown = picker == Picker::tabs ? tabs : list;
        // A drop-down list's height is that of its list when open.
        MoveWindow(shown, margin, y, picker == Picker::tabs ? width : scaled(320, dpi),
                   picker == Picker::tabs ? pickerHeight : scaled(400, dpi), TRUE);
        // Only the closed height counts here, though a drop-down list was given more to open into.
        y += pickerHeight;
    }
    const int buttonsTop = client.bottom - margin - buttonHeight;
    // The lower limit keeps the height from reaching zero or less in a low window: with 54 pixels
    // left and a limit of 120, the height is 120.
    MoveWindow(chart, margin, y, width, std::max(buttonsTop - gap - y, scaled(120, dpi)), TRUE);
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        MoveWindow(buttons[index], margin + static_cast<int>(index) * (buttonWidth + gap),
                   buttonsTop, buttonWidth, buttonHeight, TRUE);
    }
    // A new size changes the scale and how much is visible, so the old position is clamped again
    // and the scroll bar reset.
    scrollChart(chartTop);
}

LRESULT TResultsWindow::Impl::handleNotification(NMHDR& header) {
    if (header.hwndFrom == tabs && header.code == TCN_SELCHANGE) {
        showSection(TabCtrl_GetCurSel(tabs));
        return 0;
    }
    if (header.hwndFrom != table) return 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
            if (info.item.mask & LVIF_TEXT) {
                const Cell cell =
                    model.cell(static_cast<std::size_t>(info.item.iItem), info.item.iSubItem);
                copyInto(cell.text, info.item.pszText, info.item.cchTextMax);
            }
            return 0;
        }
        case LVN_GETINFOTIPW: {
            // The hint of the cell under the mouse.
            auto& tip = reinterpret_cast<NMLVGETINFOTIPW&>(header);
            LVHITTESTINFO hit{};
            // The notification gives the row, but a hint belongs to a cell, so the column is found
            // from the mouse position; a miss takes column 0.
            GetCursorPos(&hit.pt);
            ScreenToClient(table, &hit.pt);
            const int column = ListView_SubItemHitTest(table, &hit) >= 0 ? hit.iSubItem : 0;
            copyInto(model.cell(static_cast<std::size_t>(tip.iItem), column).hint, tip.pszText,
                     tip.cchTextMax);
            return 0;
        }
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<NMLISTVIEW&>(header);
            // A row that loses its selection is reported too and is ignored here, as is the index
            // -1, which stands for all rows at once. The picker moves only when pickRow returns
            // true.
            if ((change.uNewState & LVIS_SELECTED) && change.iItem >= 0 &&
                model.pickRow(static_cast<std::size_t>(change.iItem)))
                showPicker();
            return 0;
        }
        case NM_CUSTOMDRAW:
            return drawCell(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
        default:
            return 0;
    }
}

LRESULT TResultsWindow::Impl::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            layOut();
            return 0;
        case WM_GETMINMAXINFO: {
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = {scaled(600, dpi), scaled(480, dpi)};
            return 0;
        }
        case WM_NOTIFY:
            return handleNotification(*reinterpret_cast<NMHDR*>(lParam));
        case WM_COMMAND: {
            if (reinterpret_cast<HWND>(lParam) == list && HIWORD(wParam) == CBN_SELCHANGE) {
                showSection(static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)));
                return 0;
            }
            const int id = LOWORD(wParam) - firstButtonId;
            if (HIWORD(wParam) == BN_CLICKED && id >= 0 &&
                id < static_cast<int>(std::size(commands))) {
                // The commands report failure by throwing, and an exception must not pass out of a
                // window procedure into Windows, hence the wrapper.
                runShowingErrors([this, id] { (this->*commands[id].run)(); });
            }
            return 0;
        }
        case WM_DPICHANGED: {
            // The new dpi is stored before the window is resized below, since the WM_SIZE that
            // follows makes layOut scale by it.
            dpi = HIWORD(wParam);
            // This deletes the fonts that the controls still use, so the controls are given the
            // new one straight after.
            makeFonts();
            for (HWND control : {table, summary, tabs, list})
                SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            for (HWND button : buttons)
                SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            const RECT& suggested = *reinterpret_cast<RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:
            // Closing hides it; the main window keeps it for the next opening.
            ShowWindow(window, SW_HIDE);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK TResultsWindow::Impl::windowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    Impl* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages can come before create has stored the pointer and after the destructor has cleared
    // it; both go to DefWindowProcW. The handles are compared as well, because handle works with
    // the member window and not with the parameter.
    if (!impl || impl->window != window) return DefWindowProcW(window, message, wParam, lParam);
    return impl->handle(message, wParam, lParam);
}
