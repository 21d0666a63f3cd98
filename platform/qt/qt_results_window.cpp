// SPDX-License-Identifier: GPL-3.0-or-later
// The results window of the Qt backend is resultsview/'s.
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tresultswindow.h"
#include "qt_support.h"
#include "resultsview/results_window.h"

using namespace qtPlatform;

struct TResultsWindow::Impl {
    // Made when first opened.
    std::unique_ptr<brisel::resultsview::ResultsWindow> window;
};

TResultsWindow::TResultsWindow(TForm* owner, std::string_view name)
    : TComponent(owner, name), m_owner(owner), m_impl(std::make_unique<Impl>()) {}

TResultsWindow::~TResultsWindow() = default;

std::string TResultsWindow::unavailableReason() { return {}; }

void TResultsWindow::open(std::string_view tableText, std::string_view listingText,
                          std::string_view listingPath) {
    if (!m_impl->window) {
        // Its commands show their errors as the main window's do.
        m_impl->window = std::make_unique<brisel::resultsview::ResultsWindow>(runShowingErrors);
        m_impl->window->setWindowIcon(widgetOf(*m_owner)->windowIcon());
        m_impl->window->closeWith(widgetOf(*m_owner));
    }
    m_impl->window->showResults(tableText, listingText, toQString(listingPath));
    if (!m_impl->window->isVisible()) keepOnScreen(*m_impl->window, widgetOf(*m_owner));
    m_impl->window->show();
    m_impl->window->raise();
    m_impl->window->activateWindow();
}

bool TResultsWindow::isOpen() const { return m_impl->window && m_impl->window->isVisible(); }

void TResultsWindow::update(std::string_view tableText, std::string_view listingText,
                            std::string_view listingPath) {
    if (isOpen()) m_impl->window->showResults(tableText, listingText, toQString(listingPath));
}
