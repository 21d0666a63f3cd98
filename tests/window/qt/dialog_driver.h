// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QTimer;
class QWidget;

/// Drives the modal windows that a click opens: each call arms a timer before the click, which
/// waits for the next modal window and acts on it as a user would.
namespace brisel::dialogs {

/// Runs `action` on the next modal window once it shows (polled for up to 10 s).
void whenModal(std::function<void(QWidget*)> action);

/// Types `path` into the next file dialog's name box and confirms it. `seenName` receives what
/// the name box held when the dialog opened.
void typeIntoFileDialog(const QString& path, QString* seenName = nullptr);

/// Cancels the next file dialog; `seenName` receives what its name box held.
void cancelFileDialog(QString* seenName = nullptr);

/// Presses OK on every message box that shows while it lives, and records them.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    int count() const { return m_count; }
    /// Caption, text, icon and buttons of the first box seen.
    QString title;
    QString text;
    int icon = 0;
    int buttons = 0;

private:
    void look();

    QTimer* m_timer;
    int m_count = 0;
};

}  // namespace brisel::dialogs
