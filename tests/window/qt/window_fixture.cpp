// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "window_probe.h"

// Drives the main window for the tests with real mouse clicks and focus changes. startApplication
// must come first, because openWindow builds the form on the application it made. The other window
// actions need the open form, since they dereference m_form, and closeWindow drops only the form,
// so the next openWindow reuses the same application.
WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture() {
    // The form holds on to the application it was built with, so it goes first; the temporary
    // folder, a member, outlives both.
    m_form.reset();
    m_application.reset();
}

void WindowFixture::startApplication() {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_application = std::make_unique<TApplication>();
    m_application->initialize();
    m_application->setTitle("Brisel");
    QVERIFY(m_folder.isValid());
}

void WindowFixture::openWindow() {
    m_form = std::make_unique<TForm1>(m_application.get());
    m_form->show();
    QApplication::setActiveWindow(window());
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QApplication::clipboard()->clear();
}

void WindowFixture::closeWindow() { m_form.reset(); }

QString WindowFixture::steps() const { return brisel::probe::stepStates(*m_form); }

QWidget* WindowFixture::window() const { return brisel::qt::of(m_form.get()); }

void WindowFixture::click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

void WindowFixture::click(const TControl* control) { click(brisel::qt::of(control)); }

void WindowFixture::focus(QWidget* control) {
    QApplication::setActiveWindow(window());
    // On failure QVERIFY returns from this method only, before the focus is set.
    QVERIFY(QTest::qWaitForWindowActive(window()));
    control->setFocus();
    // Focus may arrive with later events, so the comparison is retried while they are processed.
    QTRY_COMPARE(QApplication::focusWidget(), control);
}

void WindowFixture::focus(const TControl* control) { focus(brisel::qt::of(control)); }

void WindowFixture::load(const QString& file) {
    // The answer is arranged before the click that opens the dialog.
    brisel::dialogs::typeIntoFileDialog(file);
    click(m_form->B_LoadFile);
}

void WindowFixture::cancelLoad() {
    brisel::dialogs::cancelFileDialog();
    click(m_form->B_LoadFile);
}

void WindowFixture::save(const QString& file) {
    brisel::dialogs::typeIntoFileDialog(file);
    click(m_form->B_SaveTable);
}

void WindowFixture::cancelSave() {
    brisel::dialogs::cancelFileDialog();
    click(m_form->B_SaveTable);
}

void WindowFixture::create() { click(m_form->B_Create); }

void WindowFixture::setClipboardText(const QByteArray& utf8) {
    // The clipboard takes ownership of the object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), utf8);
    QApplication::clipboard()->setMimeData(data);
}
