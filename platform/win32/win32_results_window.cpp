// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build has no results window yet: its button stays disabled, its hint saying why.
#include "platform/tform.h"
#include "platform/tresultswindow.h"

struct TResultsWindow::Impl {};

TResultsWindow::TResultsWindow(TForm* owner, std::string_view name)
    : TComponent(owner, name), m_owner(owner), m_impl(std::make_unique<Impl>()) {}

TResultsWindow::~TResultsWindow() = default;

std::string TResultsWindow::unavailableReason() {
    return "The chart and the exports are not in the Windows version yet. brisel-table.exe "
           "writes the workbook and CSV files.";
}

void TResultsWindow::open(std::string_view /*tableText*/, std::string_view /*listingText*/,
                          std::string_view /*listingPath*/) {}

bool TResultsWindow::isOpen() const { return false; }

void TResultsWindow::update(std::string_view /*tableText*/, std::string_view /*listingText*/,
                            std::string_view /*listingPath*/) {}
