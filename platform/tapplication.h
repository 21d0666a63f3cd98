// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class TForm;

/// The application object: start-up, the main window, the event loop, and the one place where
/// an error that leaves a click handler is caught and shown.
class TApplication {
public:
    /// Makes this the application that `Application` points to. Takes no command line.
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    /// Starts Qt, unless a QApplication is already running (as in tests). When no window can be
    /// opened (no display, no platform plugin), prints "cannot open a window: <why>" on standard
    /// error and ends the program with status 1.
    void initialize();

    /// The program's name on the desktop and the caption of its message boxes.
    void setTitle(const QString& title);
    const QString& title() const { return m_title; }

    /// Creates a form owned by the application; the first one created is the main window.
    template <class Form>
    void createForm(Form*& reference) {
        auto form = std::make_unique<Form>(this);
        reference = form.get();
        adoptForm(std::move(form));
    }

    TForm* mainForm() const { return m_mainForm; }

    /// Shows the main window and takes events until `terminate` or the window's close box.
    /// Destroys the forms when the loop ends.
    void run();

    /// Ends the event loop.
    void terminate();

    /// Runs a click handler; an error that leaves it is shown once and goes no further.
    void dispatch(const std::function<void()>& handler);

    /// Shows `error` in a modal message box: the title as caption, a stop icon, one OK button.
    void showException(const std::exception& error);

    /// The text that `showException` shows for a message: a "." is appended when the message is
    /// not empty and its last character comes after "." in code order.
    static QString messageBoxText(const QString& message);

private:
    void adoptForm(std::unique_ptr<TForm> form);

    // Declared before the forms so that the forms are destroyed first.
    std::unique_ptr<QApplication> m_qtApplication;
    std::vector<std::unique_ptr<TForm>> m_forms;
    TForm* m_mainForm = nullptr;
    QString m_title;
    int m_argc = 1;
    char m_programName[8] = "brisel";
    char* m_argv[2] = {m_programName, nullptr};
};

/// The running application; null outside the life of a `TApplication`.
extern TApplication* Application;
