// SPDX-License-Identifier: GPL-3.0-or-later
// The results window of the Win32 backend: the same results, chart description and exports as
// the Qt one, shown with Windows's own controls and drawn with GDI+.
#include "win32_results_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <stdexcept>

#include "io/files.h"
#include "platform/platform_error.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "results/writers.h"
#include "table/windows1252.h"
#include "win32_chart.h"
#include "win32_clipboard_picture.h"
#include "win32_support.h"

using namespace win32Platform;
using brisel::results::EstimateRow;
using brisel::results::Field;

namespace {

const wchar_t chartClassName[] = L"BriselChart";
const wchar_t* const columnTitles[] = {L"Model",        L"N",
                                       L"SE",           L"95% CI lower",
                                       L"95% CI upper", L"Likelihood lower",
                                       L"Likelihood upper"};
constexpr int columnCount = 7;
// The ground of a cell shown as the table holds it because it is not what its column holds.
constexpr COLORREF asWrittenColor = RGB(0xFF, 0xF0, 0xC0);

struct Command {
    const wchar_t* caption;
    void (TResultsWindow::Impl::*run)();
};
const Command commands[] = {
    {L"Save Workbook...", &TResultsWindow::Impl::saveWorkbook},
    {L"Save CSV...", &TResultsWindow::Impl::saveCsv},
    {L"Save Chart...", &TResultsWindow::Impl::saveChart},
    {L"Copy Chart", &TResultsWindow::Impl::copyChart},
};
constexpr int firstButtonId = 200;
constexpr int tableId = 101, tabsId = 102;

std::wstring cellText(const Field& field) {
    const std::string text = brisel::table::utf8OfWindows1252(field.text);
    // A number shows as printed, without the blank that the listing put after it.
    return toWide(field.kind == Field::Kind::number ? std::string(brisel::results::trimBlanks(text)) : text);
}

// A file type of a save dialog's list: its description and its pattern.
std::wstring filterOf(const std::wstring& description, const std::wstring& pattern) {
    return description + L'\0' + pattern + L'\0';
}

bool asWritten(const EstimateRow& row, int column) {
    if (!row.parsed) return true;
    return column > 0 && row.fields[static_cast<std::size_t>(column - 1)].kind == Field::Kind::text;
}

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
        chart.hbrBackground = nullptr;
        chart.hIcon = nullptr;
        chart.lpszClassName = chartClassName;
        return RegisterClassExW(&chart) != 0;
    }();
    if (!registered) throw PlatformError("Cannot create the results window");
}

// The main window's words for the same failures, and the system's reason.
void saveBytes(const std::string& path, std::string_view bytes) {
    try {
        brisel::io::saveFile(brisel::io::pathOf(path), bytes, brisel::io::Waiting::refuse);
    } catch (const brisel::io::FileError& error) {
        const std::string words = error.kind() == brisel::io::FileError::Kind::cannotCreate
                                      ? "Cannot create file "
                                      : "Stream write error on ";
        throw std::runtime_error(words + path + ": " + error.reason());
    }
}

}  // namespace

namespace win32Platform {

std::optional<ChartFormat> chartFormatOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string extension(fileName.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return ChartFormat::png;
    if (extension == "emf") return ChartFormat::emf;
    return std::nullopt;
}

bool isResultsWindow(HWND window) { return TResultsWindow::Impl::of(window) != nullptr; }

}  // namespace win32Platform

TResultsWindow::Impl::~Impl() {
    if (window) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    for (HFONT made : {font, boldFont, italicFont, boldItalicFont}) {
        if (made) DeleteObject(made);
    }
}

TResultsWindow::Impl* TResultsWindow::Impl::of(HWND window) {
    wchar_t name[32] = {};
    if (!window || !GetClassNameW(window, name, 32) || std::wstring_view(name) != resultsClassName)
        return nullptr;
    return reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TResultsWindow::Impl::makeFonts() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    LOGFONTW look = metrics.lfMessageFont;
    for (HFONT made : {font, boldFont, italicFont, boldItalicFont}) {
        if (made) DeleteObject(made);
    }
    font = CreateFontIndirectW(&look);
    look.lfWeight = FW_BOLD;
    boldFont = CreateFontIndirectW(&look);
    look.lfItalic = TRUE;
    boldItalicFont = CreateFontIndirectW(&look);
    look.lfWeight = FW_NORMAL;
    italicFont = CreateFontIndirectW(&look);
}

void TResultsWindow::Impl::create(HWND owner) {
    registerClasses();
    startGdiPlus();
    // Owned by the main window: it stays above it and goes when it goes.
    window = CreateWindowExW(WS_EX_CONTROLPARENT, resultsClassName, L"Brisel results",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, programInstance(),
                             nullptr);
    if (!window) throw PlatformError("Cannot create the results window");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (owner) {
        SendMessageW(window, WM_SETICON, ICON_BIG, SendMessageW(owner, WM_GETICON, ICON_BIG, 0));
        SendMessageW(window, WM_SETICON, ICON_SMALL,
                     SendMessageW(owner, WM_GETICON, ICON_SMALL, 0));
    }
    dpi = dpiOf(window);
    makeFonts();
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
                                                 LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    for (int column = 0; column < columnCount; ++column) {
        LVCOLUMNW look{};
        look.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        // The numbers stand right-aligned as printed; the labels left.
        look.fmt = column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        look.cx = scaled(column == 0 ? 300 : 110, dpi);
        look.pszText = const_cast<wchar_t*>(columnTitles[column]);
        ListView_InsertColumn(table, column, &look);
    }
    summary = child(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, 0);
    tabs = child(WC_TABCONTROLW, WS_TABSTOP | TCS_FOCUSNEVER, 0, tabsId);
    chart = child(chartClassName, WS_VSCROLL, 0, 0);
    for (std::size_t index = 0; index < std::size(commands); ++index) {
        buttons.push_back(child(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0,
                                firstButtonId + static_cast<int>(index),
                                commands[index].caption));
    }
    SetWindowPos(window, nullptr, 0, 0, scaled(980 * 120 / 96, dpi), scaled(780 * 120 / 96, dpi),
                 SWP_NOMOVE | SWP_NOZORDER);
    keepOnScreen(window, owner);
}

void TResultsWindow::Impl::show(std::string_view tableText, std::string_view listingText,
                                std::string_view listingPath) {
    const int tab = shownTab();
    const std::size_t hash = std::hash<std::string_view>{}(listingText);
    if (!listingScanned || listingText.size() != listingSize || hash != listingHash) {
        listingRows = brisel::results::listingRows(listingText);
        listingSize = listingText.size();
        listingHash = hash;
        listingScanned = true;
    }
    results = brisel::results::readTable(tableText, listingRows);
    charts = brisel::chart::chartsOf(results);
    const std::filesystem::path path = brisel::io::pathOf(listingPath);
    listingName = listingPath.empty() ? "-" : toUtf8(path.stem().wstring());
    if (folder.empty() && !listingPath.empty())
        folder = toUtf8(std::filesystem::absolute(path).parent_path().wstring());
    chartOfRow.assign(results.rows.size(), -1);
    for (std::size_t index = 0; index < charts.size(); ++index) {
        for (const brisel::chart::Row& row : charts[index].rows)
            chartOfRow[static_cast<std::size_t>(row.tableRow)] = static_cast<int>(index);
    }
    cells.clear();
    cells.reserve(results.rows.size());
    std::size_t parsed = 0;
    bool written = false, appropriate = false;
    for (const EstimateRow& row : results.rows) {
        std::vector<std::wstring> shown(columnCount);
        if (row.parsed) {
            ++parsed;
            shown[0] = toWide(brisel::table::utf8OfWindows1252(row.label));
            for (int column = 1; column < columnCount; ++column)
                shown[column] = cellText(row.fields[static_cast<std::size_t>(column - 1)]);
        } else {
            shown[0] = toWide(brisel::table::utf8OfWindows1252(row.line));
        }
        for (int column = 0; column < columnCount; ++column) written = written || asWritten(row, column);
        appropriate = appropriate || row.appropriate;
        cells.push_back(std::move(shown));
    }
    ListView_SetItemCountEx(table, static_cast<int>(cells.size()), LVSICF_NOSCROLL);
    InvalidateRect(table, nullptr, TRUE);

    const std::size_t sections = results.sections.size();
    std::string text = std::to_string(parsed) + (parsed == 1 ? " estimate row, " : " estimate rows, ") +
                       std::to_string(sections) +
                       (sections == 1 ? " model-selection section." : " model-selection sections.");
    if (appropriate) text += " Bold: the appropriate model.";
    if (written) {
        text += " Italic on a tinted ground: not a number or not an estimate row, shown as the "
                "table holds it.";
    }
    SetWindowTextW(summary, toWide(text).c_str());

    TabCtrl_DeleteAllItems(tabs);
    for (std::size_t index = 0; index < charts.size(); ++index) {
        std::wstring name = toWide(charts[index].name);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = name.data();
        TabCtrl_InsertItem(tabs, static_cast<int>(index), &item);
    }
    const int chosen = tab >= 0 && tab < static_cast<int>(charts.size()) ? tab : 0;
    TabCtrl_SetCurSel(tabs, chosen);
    layOut();
    showChart(chosen);
}

int TResultsWindow::Impl::shownTab() const { return tabs ? std::max(TabCtrl_GetCurSel(tabs), 0) : 0; }

std::span<const brisel::chart::Chart> TResultsWindow::Impl::shownChart() const {
    const int tab = shownTab();
    if (tab >= static_cast<int>(charts.size())) return {};
    return std::span(&charts[static_cast<std::size_t>(tab)], 1);
}

void TResultsWindow::Impl::showChart(int /*tab*/) {
    chartTop = 0;
    scrollChart(0);
    InvalidateRect(chart, nullptr, FALSE);
}

void TResultsWindow::Impl::scrollChart(int top) {
    // The chart fills its view's width, and keeps its rows readable: a tall one scrolls.
    RECT view{};
    GetClientRect(chart, &view);
    const std::span<const brisel::chart::Chart> shown = shownChart();
    const brisel::chart::Picture picture = brisel::chart::pictureOf(shown);
    const float scale = view.right > 0 ? static_cast<float>(view.right) / picture.width : 1.0f;
    const int visible = scale > 0 ? static_cast<int>(view.bottom / scale) : 0;
    const int height = std::max(picture.smallestHeight, visible);
    chartTop = std::clamp(top, 0, std::max(height - visible, 0));
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    // The bar stays in view, so that showing it never changes the width the chart scales to.
    bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    bar.nMax = height - 1;
    bar.nPage = static_cast<UINT>(visible);
    bar.nPos = chartTop;
    SetScrollInfo(chart, SB_VERT, &bar, TRUE);
    InvalidateRect(chart, nullptr, FALSE);
}

void TResultsWindow::Impl::layOut() {
    RECT client{};
    GetClientRect(window, &client);
    const int margin = scaled(10, dpi), gap = scaled(6, dpi);
    const int buttonHeight = scaled(30, dpi), buttonWidth = scaled(130, dpi);
    const int width = client.right - 2 * margin;
    // The table gets room for its rows, up to a dozen; the chart takes the rest.
    const int rowHeight = scaled(22, dpi);
    const int rows = std::clamp(static_cast<int>(cells.size()), 3, 12);
    int y = margin;
    const int tableHeight = rowHeight * (rows + 1) + scaled(24, dpi);
    MoveWindow(table, margin, y, width, tableHeight, TRUE);
    y += tableHeight + gap;
    const int summaryHeight = scaled(36, dpi);
    MoveWindow(summary, margin, y, width, summaryHeight, TRUE);
    y += summaryHeight;
    // The tabs show only when there are two or more charts.
    const bool several = charts.size() > 1;
    ShowWindow(tabs, several ? SW_SHOW : SW_HIDE);
    if (several) {
        const int tabHeight = scaled(28, dpi);
        MoveWindow(tabs, margin, y, width, tabHeight, TRUE);
        y += tabHeight;
    }
    const int buttonsTop = client.bottom - margin - buttonHeight;
    MoveWindow(chart, margin, y, width, std::max(buttonsTop - gap - y, scaled(120, dpi)), TRUE);
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        MoveWindow(buttons[index], margin + static_cast<int>(index) * (buttonWidth + gap),
                   buttonsTop, buttonWidth, buttonHeight, TRUE);
    }
    scrollChart(chartTop);
}

LRESULT TResultsWindow::Impl::handleNotification(NMHDR& header) {
    if (header.hwndFrom == tabs && header.code == TCN_SELCHANGE) {
        showChart(shownTab());
        return 0;
    }
    if (header.hwndFrom != table) return 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(header);
            const auto row = static_cast<std::size_t>(info.item.iItem);
            if ((info.item.mask & LVIF_TEXT) && row < cells.size() &&
                info.item.iSubItem < columnCount) {
                const std::wstring& text = cells[row][static_cast<std::size_t>(info.item.iSubItem)];
                info.item.pszText = const_cast<wchar_t*>(text.c_str());
            }
            return 0;
        }
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<NMLISTVIEW&>(header);
            const auto row = static_cast<std::size_t>(change.iItem);
            if ((change.uNewState & LVIS_SELECTED) && row < chartOfRow.size() &&
                chartOfRow[row] >= 0 && chartOfRow[row] != shownTab()) {
                TabCtrl_SetCurSel(tabs, chartOfRow[row]);
                showChart(chartOfRow[row]);
            }
            return 0;
        }
        case NM_CUSTOMDRAW: {
            auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
            if (draw.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
                const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
                if (row >= results.rows.size()) return CDRF_DODEFAULT;
                const EstimateRow& estimate = results.rows[row];
                const bool italic = asWritten(estimate, draw.iSubItem);
                const bool bold = estimate.appropriate;
                SelectObject(draw.nmcd.hdc, bold ? (italic ? boldItalicFont : boldFont)
                                                 : (italic ? italicFont : font));
                draw.clrTextBk = italic ? asWrittenColor : GetSysColor(COLOR_WINDOW);
                return CDRF_NEWFONT;
            }
            return CDRF_DODEFAULT;
        }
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
            const int id = LOWORD(wParam) - firstButtonId;
            if (HIWORD(wParam) == BN_CLICKED && id >= 0 && id < static_cast<int>(std::size(commands))) {
                runShowingErrors([this, id] { (this->*commands[id].run)(); });
            }
            return 0;
        }
        case WM_DPICHANGED: {
            dpi = HIWORD(wParam);
            makeFonts();
            for (HWND control : {table, summary, tabs}) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            for (HWND button : buttons) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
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
    if (!impl || impl->window != window) return DefWindowProcW(window, message, wParam, lParam);
    return impl->handle(message, wParam, lParam);
}

LRESULT CALLBACK TResultsWindow::Impl::chartProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    Impl* impl = of(GetParent(window));
    if (!impl) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC screen = BeginPaint(window, &paint);
            RECT view{};
            GetClientRect(window, &view);
            // Drawn off screen first, so that scrolling does not flicker.
            HDC dc = CreateCompatibleDC(screen);
            HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(view.right, 1),
                                                    std::max<LONG>(view.bottom, 1));
            HGDIOBJ old = SelectObject(dc, bitmap);
            FillRect(dc, &view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            const auto shown = impl->shownChart();
            if (!shown.empty() && view.right > 0) {
                const float scale =
                    static_cast<float>(view.right) / brisel::chart::pictureOf(shown).width;
                RECT client = view;
                const int visible = static_cast<int>(client.bottom / scale);
                // A chart lower than the view fills it: its rows stretch as on Linux.
                const brisel::chart::Picture picture = brisel::chart::pictureOf(shown);
                const float fit = picture.height < visible
                                      ? std::min(scale, static_cast<float>(view.bottom) / picture.height)
                                      : scale;
                drawChart(dc, shown, fit, impl->chartTop);
            }
            BitBlt(screen, 0, 0, view.right, view.bottom, dc, 0, 0, SRCCOPY);
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SIZE:
            impl->scrollChart(impl->chartTop);
            return 0;
        case WM_VSCROLL: {
            SCROLLINFO bar{};
            bar.cbSize = sizeof bar;
            bar.fMask = SIF_ALL;
            GetScrollInfo(window, SB_VERT, &bar);
            int top = bar.nPos;
            switch (LOWORD(wParam)) {
                case SB_LINEUP: top -= 20; break;
                case SB_LINEDOWN: top += 20; break;
                case SB_PAGEUP: top -= static_cast<int>(bar.nPage); break;
                case SB_PAGEDOWN: top += static_cast<int>(bar.nPage); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: top = bar.nTrackPos; break;
                case SB_TOP: top = 0; break;
                case SB_BOTTOM: top = bar.nMax; break;
                default: break;
            }
            impl->scrollChart(top);
            return 0;
        }
        case WM_MOUSEWHEEL:
            impl->scrollChart(impl->chartTop - GET_WHEEL_DELTA_WPARAM(wParam) * 60 / WHEEL_DELTA);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::string TResultsWindow::Impl::suggestedName(const std::string& suffix) const {
    // A pasted listing has no file name to start from.
    return (listingName == "-" ? std::string("results") : listingName) + suffix;
}

std::string TResultsWindow::Impl::askFileName(const wchar_t* title, const std::wstring& filter,
                                              const std::string& suggested, int* chosenFilter) {
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring preset = toWide(suggested);
    preset.copy(name.data(), std::min(preset.size(), name.size() - 1));
    const std::wstring start = toWide(folder);
    // A name typed without an extension gets the one of the type chosen.
    const std::size_t star = filter.find(L"*.");
    const std::wstring extension = filter.substr(star + 2, filter.find(L'\0', star) - star - 2);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.lpstrTitle = title;
    dialog.lpstrDefExt = extension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
                   OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialog)) return {};
    if (chosenFilter) *chosenFilter = static_cast<int>(dialog.nFilterIndex) - 1;
    const std::string path = toUtf8(name.data());
    folder = toUtf8(brisel::io::pathOf(path).parent_path().wstring());
    return path;
}

void TResultsWindow::Impl::saveWorkbookTo(const std::string& path) const {
    saveBytes(path, brisel::results::workbookBytes({{listingName, results}}));
}

void TResultsWindow::Impl::saveCsvTo(const std::string& path) const {
    saveBytes(path, brisel::results::csvBytes({{listingName, results}}));
}

void TResultsWindow::Impl::saveChartTo(const std::string& path, ChartFormat format) const {
    const std::span<const brisel::chart::Chart> shown = shownChart();
    saveBytes(path, format == ChartFormat::png ? chartPngBytes(shown) : chartEmfBytes(shown));
}

void TResultsWindow::Impl::saveWorkbook() {
    const std::string path = askFileName(L"Save Workbook", filterOf(L"Excel workbook (*.xlsx)", L"*.xlsx"),
                                         suggestedName(".xlsx"));
    if (!path.empty()) saveWorkbookTo(path);
}

void TResultsWindow::Impl::saveCsv() {
    const std::string path = askFileName(
        L"Save CSV", filterOf(L"CSV, comma-separated values (*.csv)", L"*.csv"), suggestedName(".csv"));
    if (!path.empty()) saveCsvTo(path);
}

void TResultsWindow::Impl::saveChart() {
    const std::span<const brisel::chart::Chart> shown = shownChart();
    if (shown.empty()) return;
    std::wstring filter;
    const bool fitsPng = brisel::chart::pictureOf(shown).fitsPng();
    if (fitsPng) {
        filter += filterOf(L"PNG image, twice the size for print (*.png)", L"*.png");
    } else {
        // Said before a name is asked for, and the dialog offers only what can be written.
        const std::string text = "The chart has " + std::to_string(shown[0].rows.size()) +
                                 " rows, more than a PNG picture holds (at most " +
                                 std::to_string(brisel::chart::mostPngRows()) +
                                 "). It can be saved as EMF.";
        MessageBoxW(window, toWide(text).c_str(), L"Brisel", MB_OK | MB_ICONINFORMATION);
    }
    filter += filterOf(L"EMF picture, for Word and PowerPoint (*.emf)", L"*.emf");
    const std::string suffix =
        (charts.size() > 1 ? "-chart-" + std::to_string(shownTab() + 1) : std::string("-chart")) +
        (fitsPng ? ".png" : ".emf");
    int chosen = 0;
    const std::string path = askFileName(L"Save Chart", filter, suggestedName(suffix), &chosen);
    if (path.empty()) return;
    // The name's own extension wins; a name without one of the two takes the type chosen.
    const ChartFormat byList = fitsPng && chosen == 0 ? ChartFormat::png : ChartFormat::emf;
    saveChartTo(path, chartFormatOf(path).value_or(byList));
}

void TResultsWindow::Impl::copyChart() {
    const std::span<const brisel::chart::Chart> shown = shownChart();
    if (shown.empty()) return;
    // Word and PowerPoint take the metafile, as a picture that stays sharp; others the bitmap.
    HENHMETAFILE metafile = chartMetafile(shown);
    HBITMAP bitmap = brisel::chart::pictureOf(shown).fitsPng() ? chartBitmap(shown) : nullptr;
    putPicturesOnClipboard(metafile, bitmap);
}

TResultsWindow::TResultsWindow(TForm* owner, std::string_view name)
    : TComponent(owner, name), m_owner(owner), m_impl(std::make_unique<Impl>()) {}

TResultsWindow::~TResultsWindow() = default;

std::string TResultsWindow::unavailableReason() { return {}; }

void TResultsWindow::open(std::string_view tableText, std::string_view listingText,
                          std::string_view listingPath) {
    if (!m_impl->window) m_impl->create(windowOf(*m_owner));
    m_impl->show(tableText, listingText, listingPath);
    ShowWindow(m_impl->window, SW_SHOW);
    SetForegroundWindow(m_impl->window);
}

bool TResultsWindow::isOpen() const {
    return m_impl->window && IsWindowVisible(m_impl->window);
}

void TResultsWindow::update(std::string_view tableText, std::string_view listingText,
                            std::string_view listingPath) {
    if (isOpen()) m_impl->show(tableText, listingText, listingPath);
}
