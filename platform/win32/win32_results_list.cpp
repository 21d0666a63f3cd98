// SPDX-License-Identifier: GPL-3.0-or-later
// The estimates list of the Win32 results window: each cell drawn in the font and on the ground
// that the results model gives it, a line that is not an estimate row across the columns.
#include "win32_looks.h"
#include "win32_results_window.h"
#include "win32_text.h"

using namespace brisel::win32;
using brisel::resultsview::Cell;

namespace {

// The ground of a tinted cell.
constexpr COLORREF tintColor = RGB(0xFF, 0xF0, 0xC0);

}  // namespace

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

HFONT TResultsWindow::Impl::fontOf(const Cell& cell) const {
    return cell.bold ? (cell.tinted ? boldItalicFont : boldFont)
                     : (cell.tinted ? italicFont : font);
}

LRESULT TResultsWindow::Impl::drawCell(NMLVCUSTOMDRAW& draw) const {
    const DWORD stage = draw.nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
    if (row >= model.rowCount()) return CDRF_DODEFAULT;
    if (stage == CDDS_ITEMPREPAINT) {
        const Cell first = model.cell(row, 0);
        if (!first.spansRow) return CDRF_NOTIFYSUBITEMDRAW;
        // A line that is not an estimate row is drawn across the columns, as it stands.
        RECT line{};
        ListView_GetItemRect(table, static_cast<int>(row), &line, LVIR_BOUNDS);
        const bool selected =
            ListView_GetItemState(table, static_cast<int>(row), LVIS_SELECTED) & LVIS_SELECTED;
        HBRUSH ground = CreateSolidBrush(selected ? GetSysColor(COLOR_HIGHLIGHT) : tintColor);
        FillRect(draw.nmcd.hdc, &line, ground);
        DeleteObject(ground);
        HGDIOBJ old = SelectObject(draw.nmcd.hdc, fontOf(first));
        SetBkMode(draw.nmcd.hdc, TRANSPARENT);
        SetTextColor(draw.nmcd.hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        line.left += scaled(6, dpi);
        std::wstring text = toWide(first.text);
        DrawTextW(draw.nmcd.hdc, text.c_str(), static_cast<int>(text.size()), &line,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(draw.nmcd.hdc, old);
        return CDRF_SKIPDEFAULT;
    }
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        const Cell cell = model.cell(row, draw.iSubItem);
        SelectObject(draw.nmcd.hdc, fontOf(cell));
        draw.clrTextBk = cell.tinted ? tintColor : GetSysColor(COLOR_WINDOW);
        return CDRF_NEWFONT;
    }
    return CDRF_DODEFAULT;
}
