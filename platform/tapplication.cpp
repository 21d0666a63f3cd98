// SPDX-License-Identifier: GPL-3.0-or-later
#include "tapplication.h"

#include <new>

#include "platform_error.h"
#include "tform.h"

TApplication* Application = nullptr;

void TApplication::adoptForm(std::unique_ptr<TForm> form) {
    if (!m_mainForm) m_mainForm = form.get();
    m_forms.push_back(std::move(form));
}

void TApplication::dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        showException(error);
    }
}

std::string TApplication::messageBoxText(std::string_view message) {
    std::string text(message);
    // The bytes of a UTF-8 character above 127 all come after "." too.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void TApplication::showException(const std::exception& error) {
    // The library's own name for running out of memory means nothing to a user.
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    showErrorBox(messageBoxText(outOfMemory ? "Out of memory" : error.what()));
}

void runShowingErrors(const std::function<void()>& handler) {
    if (Application) {
        Application->dispatch(handler);
        return;
    }
    try {
        handler();
    } catch (const std::exception&) {
        // Without an application there is no box to show it in.
        beep();
    }
}
