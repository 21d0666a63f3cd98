// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>
// The controls' declarations need windows.h first.
#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/tresultswindow.h"
#include "resultsview/results_model.h"

namespace brisel::win32 {

/// The name under which the results window's class is registered, by which the tests find it.
inline constexpr wchar_t resultsClassName[] = L"BriselResults";

}  // namespace brisel::win32

/// The results window of the Win32 backend: it shows a ResultsModel in a report-style list, a
/// tab control or, for many sections, a drop-down list, and the chart of the section shown,
/// drawn with GDI+; it asks for the names of its saves. Its parts are public for the tests,
/// which find it with `of`.
struct TResultsWindow::Impl {
    ~Impl();

    /// The results window that `window` is, or null.
    static Impl* of(HWND window);

    void create(HWND owner);
    void show(std::string_view tableText, std::string_view listingText,
              std::string_view listingPath);

    // The buttons' commands: each asks for a name and saves there, or copies. They throw with
    // the user's message.
    void saveWorkbook();
    void saveCsv();
    void saveChart();
    void copyChart();
    /// A save once its name and type are chosen.
    void saveTo(brisel::resultsview::Save save, const std::string& path,
                brisel::resultsview::FileType type) const;

    /// The font that a cell is drawn in, as the model says.
    HFONT fontOf(const brisel::resultsview::Cell& cell) const;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK chartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleNotification(NMHDR& header);
    LRESULT drawCell(NMLVCUSTOMDRAW& draw) const;
    void layOut();
    void showPicker();
    void showSection(int section);
    void scrollChart(int top);
    void paintChart(HDC screen) const;
    void makeFonts();
    void save(brisel::resultsview::Save save);
    std::string askFileName(const brisel::resultsview::SaveQuestion& question, int& chosenType);

    brisel::resultsview::ResultsModel model;
    HWND window = nullptr;
    HWND table = nullptr;
    HWND summary = nullptr;
    HWND tabs = nullptr;
    HWND list = nullptr;
    HWND chart = nullptr;
    std::vector<HWND> buttons;
    HFONT font = nullptr;
    HFONT boldFont = nullptr;
    HFONT italicFont = nullptr;
    HFONT boldItalicFont = nullptr;
    int chartTop = 0;
    UINT dpi = 96;
};
