// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TForm;

/// The application object: start-up, the main window, the event loop, and the one place where
/// an error that leaves a handler is caught and shown.
class TApplication {
public:
    /// Makes this the application that `Application` points to. Takes no command line.
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    /// Starts the toolkit, unless it already runs (as in tests). When no window can be opened
    /// (no display, no platform plugin), prints "cannot open a window: <why>" on standard error
    /// and ends the program with status 1.
    void initialize();
    /// Whether `initialize` has run, so that an error can be shown in a box.
    bool initialized() const;

    /// The program's name on the desktop and the caption of its message boxes, UTF-8.
    void setTitle(std::string_view title);
    const std::string& title() const { return m_title; }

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

    /// Runs a handler; an error that leaves it is shown once and goes no further.
    void dispatch(const std::function<void()>& handler);

    /// Shows `error` in a modal message box: the title as caption, a stop icon, one OK button,
    /// the message as plain text.
    void showException(const std::exception& error);

    /// The text that `showException` shows for a message: a "." is appended when the message is
    /// not empty and its last character comes after "." in code order.
    static std::string messageBoxText(std::string_view message);

    struct Impl;

private:
    void adoptForm(std::unique_ptr<TForm> form);
    /// The modal error box of the backend, over the active window.
    void showErrorBox(const std::string& text);

    // Declared before the forms so that the forms are destroyed first.
    std::unique_ptr<Impl> m_impl;
    std::vector<std::unique_ptr<TForm>> m_forms;
    TForm* m_mainForm = nullptr;
    std::string m_title;
};

/// The running application; null outside the life of a `TApplication`.
extern TApplication* Application;

/// Runs a handler of the user's (a click, a drop, a timer, a command of the results window):
/// through `Application->dispatch`, or, without an application, with its error ending in a
/// beep. No error crosses the event loop.
void runShowingErrors(const std::function<void()>& handler);

/// Sounds the desktop's warning.
void beep();
