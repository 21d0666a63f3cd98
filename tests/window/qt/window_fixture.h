// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QWidget;
class TApplication;
class TControl;
class TForm1;

/// The main window under test, driven as a user drives it: clicks, the keyboard focus, and the
/// file dialogs that Load File and Save Table open. A test program keeps one, and calls
/// `startApplication` in initTestCase, `openWindow` in init and `closeWindow` in cleanup.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    /// Starts the application as the program does, titled "Brisel", with Qt's own file dialogs
    /// (the ones the tests can drive) and an empty folder for the test's files.
    void startApplication();
    /// A new main window, shown and active, as after start-up; the clipboard is emptied.
    void openWindow();
    void closeWindow();

    TApplication& application() const { return *m_application; }
    TForm1& form() const { return *m_form; }
    /// The test folder, and a file in it.
    QString folder() const { return m_folder.path(); }
    QString path(const QString& name) const { return m_folder.filePath(name); }
    /// The step buttons as `brisel::probe::stepStates` gives them: "E--" after a load.
    QString steps() const;

    /// Clicks a control with the mouse.
    void click(QWidget* control);
    void click(const TControl* control);
    /// Gives `control` the keyboard focus, the window first made active again: a closed dialog
    /// may leave no window active.
    void focus(QWidget* control);
    void focus(const TControl* control);
    /// The main window's widget.
    QWidget* window() const;
    /// Load File with `file` typed into the dialog and confirmed.
    void load(const QString& file);
    /// Load File with the dialog cancelled.
    void cancelLoad();
    /// Save Table with `file` typed into the dialog and confirmed.
    void save(const QString& file);
    /// Save Table with the dialog cancelled.
    void cancelSave();
    /// Create Table.
    void create();
    /// Puts text on the clipboard as another program does: UTF-8 plain text.
    static void setClipboardText(const QByteArray& utf8);

private:
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
    QTemporaryDir m_folder;
};
