// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "platform/tresultswindow.h"
#include "resultsview/chart.h"
#include "results/results.h"

namespace win32Platform {

/// The chart file types that Save Chart... writes, in the order its dialog offers them.
enum class ChartFormat { png, emf };

/// The format that a file name's extension names (".png", ".emf", in any case), if any.
std::optional<ChartFormat> chartFormatOf(std::string_view fileName);

/// The window class of results windows.
inline constexpr wchar_t resultsClassName[] = L"BriselResults";

}  // namespace win32Platform

/// The results window of the Win32 backend: a report-style list of the estimates, the chart of
/// the section chosen, drawn with GDI+, and the buttons for the exports. Its parts are public for
/// the tests, which find it with `of`.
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
    // The saves once a name is chosen.
    void saveWorkbookTo(const std::string& path) const;
    void saveCsvTo(const std::string& path) const;
    void saveChartTo(const std::string& path, win32Platform::ChartFormat format) const;

    /// The chart of the tab chosen; empty when there is none.
    std::span<const brisel::chart::Chart> shownChart() const;
    int shownTab() const;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK chartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleNotification(NMHDR& header);
    void layOut();
    void showChart(int tab);
    void scrollChart(int top);
    void makeFonts();
    std::string askFileName(const wchar_t* title, const std::wstring& filter,
                            const std::string& suggested, int* chosenFilter = nullptr);
    std::string suggestedName(const std::string& suffix) const;

    HWND window = nullptr;
    HWND table = nullptr;
    HWND summary = nullptr;
    HWND tabs = nullptr;
    HWND chart = nullptr;
    std::vector<HWND> buttons;
    HFONT font = nullptr;
    HFONT boldFont = nullptr;
    HFONT italicFont = nullptr;
    HFONT boldItalicFont = nullptr;
    int chartTop = 0;
    UINT dpi = 96;

    // What the scan of the listing shown last told of its rows, and that listing's size and
    // hash: edits of the table alone do not scan the listing again.
    std::vector<brisel::results::ListingRow> listingRows;
    std::size_t listingSize = 0;
    std::size_t listingHash = 0;
    bool listingScanned = false;
    brisel::results::Results results;
    std::vector<brisel::chart::Chart> charts;
    std::vector<int> chartOfRow;
    // The cells as shown, UTF-16, row by row: the list asks for them as it draws.
    std::vector<std::vector<std::wstring>> cells;
    std::string listingName = "-";
    std::string folder;
};
