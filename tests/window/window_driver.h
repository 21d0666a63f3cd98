// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

class TApplication;
class TForm;

/// What the window's behaviour table needs of a backend beyond the platform interface: the
/// modal windows that a click opens answered as a user answers them, and the clipboard as other
/// programs see it. Each backend has its own, in tests/window/<backend>/. Texts are UTF-8.
namespace brisel::driver {

/// Starts the application as the program does, titled "Brisel", with file dialogs that this
/// driver can answer.
void startApplication(TApplication& application);

/// Shows the form and waits until it is on screen.
void showWindow(TForm& form);

/// Types `path` into the name box of the next file dialog and confirms it.
void confirmNextFileDialog(const std::string& path);

/// The name that the file dialog answered last offered in its name box when it opened.
std::string lastOfferedName();

/// Cancels the next file dialog.
void cancelNextFileDialog();

/// Puts text on the clipboard as another program does.
void setClipboardText(const std::string& text);

/// The clipboard's text as another program reads it; empty when it holds none.
std::string clipboardText();

/// Empties the clipboard.
void clearClipboard();

/// The results window as the user sees it: its rows' texts, the line under them, and the
/// section picker. `open` is false while none shows.
struct ResultsView {
    bool open = false;
    std::vector<std::vector<std::string>> rows;
    std::string summary;
    std::string picker;                 ///< "none", "tabs" or "list"
    std::vector<std::string> sections;  ///< the picker's items
    int shownSection = -1;              ///< the item picked; -1 without a picker
};
ResultsView resultsView();

/// How the results window draws a cell: "bold", "tinted" and "spans" (the row's text across
/// the columns) as they apply, then its hint in braces when it has one.
std::string resultsCellLook(int row, int column);

/// Chooses a row of the results window's table, as a click on it does.
void pickResultsRow(int row);

/// Picks a section in the results window's picker, as a click on a tab or in the list does.
void pickResultsSection(int section);

/// Presses the results window's button of `caption` ("Save CSV...", "Copy Chart").
void pressResultsButton(const std::string& caption);

/// Draws the results window on screen now.
void drawResultsWindow();

/// Closes the results window as its close box does.
void closeResultsWindow();

/// Whether the clipboard holds a picture that another program can paste.
bool clipboardHoldsPicture();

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

}  // namespace brisel::driver
