// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "briselmain.h"
#include "dialog_driver.h"
#include "window_probe.h"

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture() {
    m_form.reset();
    m_application.reset();
}

void WindowFixture::startApplication() {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_application = std::make_unique<TApplication>();
    m_application->initialize();
    m_application->setTitle(QStringLiteral("Brisel"));
    QVERIFY(m_folder.isValid());
}

void WindowFixture::openWindow() {
    m_form = std::make_unique<TForm1>(m_application.get());
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QApplication::clipboard()->clear();
}

void WindowFixture::closeWindow() { m_form.reset(); }

QString WindowFixture::steps() const { return windowProbe::stepStates(*m_form); }

void WindowFixture::click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

void WindowFixture::focus(QWidget* control) {
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    control->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), control);
}

void WindowFixture::load(const QString& file) {
    dialogDriver::typeIntoFileDialog(file);
    click(m_form->B_LoadFile);
}

void WindowFixture::cancelLoad() {
    dialogDriver::cancelFileDialog();
    click(m_form->B_LoadFile);
}

void WindowFixture::save(const QString& file) {
    dialogDriver::typeIntoFileDialog(file);
    click(m_form->B_SaveTable);
}

void WindowFixture::cancelSave() {
    dialogDriver::cancelFileDialog();
    click(m_form->B_SaveTable);
}

void WindowFixture::create() { click(m_form->B_Create); }

void WindowFixture::setClipboardText(const QByteArray& utf8) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), utf8);
    QApplication::clipboard()->setMimeData(data);
}
