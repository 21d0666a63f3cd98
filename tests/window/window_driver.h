// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

class TApplication;
class TForm;

/// What the window's behaviour table needs of a backend beyond the platform interface: the
/// modal windows that a click opens answered as a user answers them, and the clipboard as other
/// programs see it. Each backend has its own, in tests/window/<backend>/. Texts are UTF-8.
namespace windowDriver {

/// Starts the application as the program does, titled "Brisel", with file dialogs that this
/// driver can answer.
void startApplication(TApplication& application);

/// Shows the form and waits until it is on screen.
void showWindow(TForm& form);

/// Types `path` into the name box of the next file dialog and confirms it.
void confirmNextFileDialog(const std::string& path);

/// Cancels the next file dialog.
void cancelNextFileDialog();

/// Puts text on the clipboard as another program does.
void setClipboardText(const std::string& text);

/// The clipboard's text as another program reads it; empty when it holds none.
std::string clipboardText();

/// Empties the clipboard.
void clearClipboard();

/// Presses OK on every error box that shows while it lives, and records them.
class ErrorBoxes {
public:
    ErrorBoxes();
    ~ErrorBoxes();
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

    int count() const;
    /// Caption and text of the first box seen.
    std::string caption() const;
    std::string text() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace windowDriver
