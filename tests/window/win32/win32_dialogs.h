// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

/// Answers the modal windows of the Win32 backend as a user does, from inside their modal
/// loops: a thread hook sees each dialog as it is activated and posts the answer to a window of
/// its own, which the dialog's loop runs after what is already queued.
namespace brisel::dialogs {

/// Runs the messages waiting in the queue, as the application's loop does.
void processMessages();

/// Runs `step` from the message loop that runs next, after the messages already queued.
void later(std::function<void()> step);

/// Runs `answer` on the next file dialog once it is active.
void answerNextFileDialog(std::function<void(HWND dialog)> answer);

/// The text of a file dialog's name box.
std::wstring fileName(HWND dialog);

/// Types `name` into a file dialog's name box.
void typeFileName(HWND dialog, const std::wstring& name);

/// The names that a file dialog lists, folders included.
std::vector<std::wstring> listedNames(HWND dialog);

/// The entries of a file dialog's "Files of type" list.
std::vector<std::wstring> fileTypes(HWND dialog);

/// Presses a dialog's button (IDOK, IDCANCEL) as a click does.
void press(HWND dialog, int button);

/// Presses OK on every message box that shows while it lives, and records them.
class MessageBoxes {
public:
    MessageBoxes();
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    int count() const { return m_count; }
    /// Caption, text, icon and number of buttons of the first box seen.
    std::wstring caption;
    std::wstring text;
    HICON icon = nullptr;
    int buttons = 0;
    /// The first box's owner, whether it was the active window when it showed, and whether it
    /// had painted itself when it was answered (it is answered once it has, or after 3 s).
    HWND owner = nullptr;
    bool active = false;
    bool painted = false;

    /// Records the box and presses its OK button once the box has painted itself.
    void answer(HWND box);

private:
    int m_count = 0;
    int m_waits = 0;
};

}  // namespace brisel::dialogs
