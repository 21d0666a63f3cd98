// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's part of the Win32 results window: the chart of the section shown, fitted to the
// view's width, scrolling when taller.
#include <algorithm>

#include "win32_chart.h"
#include "win32_results_window.h"

// Scales the chart so that its picture's width fills the view, and passes chartTop to drawChart as
// the scroll position. With no chart to show, the view is painted plain white.
void TResultsWindow::Impl::paintChart(HDC screen) const {
    RECT view{};
    GetClientRect(chart, &view);
    // Drawn off screen first, so that scrolling does not flicker.
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap and would
    // give another such. An empty view still asks for one pixel each way.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(view.right, 1),
                                            std::max<LONG>(view.bottom, 1));
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRect(dc, &view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const auto shown = model.shownChart();
    // A view without width would give a scale of 0, by which the height is divided below.
    if (!shown.empty() && view.right > 0) {
        const brisel::chart::Picture picture = brisel::chart::pictureOf(shown);
        // A picture 800 wide in a view of 400 by 300 pixels gives 0.5, so 600 of the picture's
        // units fit the height.
        const float scale = static_cast<float>(view.right) / picture.width;
        const int visible = static_cast<int>(view.bottom / scale);
        // A chart lower than the view fills it: its rows stretch as on Linux.
        const float fit = picture.height < visible
                              ? std::min(scale, static_cast<float>(view.bottom) / picture.height)
                              : scale;
        brisel::win32::drawChart(dc, shown, fit, chartTop);
    }
    BitBlt(screen, 0, 0, view.right, view.bottom, dc, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

LRESULT CALLBACK TResultsWindow::Impl::chartProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    // The state is the parent window's, looked up at each message; where there is none, Windows's
    // defaults answer.
    Impl* impl = of(GetParent(window));
    if (!impl) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC screen = BeginPaint(window, &paint);
            impl->paintChart(screen);
            EndPaint(window, &paint);
            return 0;
        }
        // The scale follows the width, so a resize changes the chart's height in pixels and the
        // position is set again.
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
                case SB_LINEUP:
                    top -= 20;
                    break;
                case SB_LINEDOWN:
                    top += 20;
                    break;
                case SB_PAGEUP:
                    top -= static_cast<int>(bar.nPage);
                    break;
                case SB_PAGEDOWN:
                    top += static_cast<int>(bar.nPage);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // The message itself carries only 16 bits of the thumb's position;
                    // GetScrollInfo gives all 32.
                    top = bar.nTrackPos;
                    break;
                case SB_TOP:
                    top = 0;
                    break;
                case SB_BOTTOM:
                    top = bar.nMax;
                    break;
                default:
                    break;
            }
            impl->scrollChart(top);
            return 0;
        }
        case WM_MOUSEWHEEL:
            // One notch up is 120, which takes 60 pixels off: from 100 to 40. Multiplying first
            // keeps a finer wheel's part notches, 30 giving 15.
            impl->scrollChart(impl->chartTop - GET_WHEEL_DELTA_WPARAM(wParam) * 60 / WHEEL_DELTA);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
