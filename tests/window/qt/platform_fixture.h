// SPDX-License-Identifier: GPL-3.0-or-later
// What the platform layer's test programs share: a form of two text areas, new for each test,
// a folder for the test's files, and small probes of the areas' bytes and of the errors thrown.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "dialog_driver.h"
#include "platform/platform_error.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tmemo.h"

// The names the tests use unqualified.
using brisel::dialogs::MessageBoxWatcher;
using brisel::qt::of;

namespace brisel::platformprobe {

/// The bytes that a text area holds.
QByteArray bytesOf(const TMemo& memo);
/// Every byte but NUL, once each, in order.
QByteArray allBytes();
/// Makes `bytes` the whole content of the file at `path`, failing the test when that fails.
void writeFile(const QString& path, const QByteArray& bytes);

// Runs `action` and gives the message of the PlatformError that it throws, or "<none>".
template <class Action>
QString errorOf(Action action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return QString::fromStdString(error.message());
    }
    return QStringLiteral("<none>");
}

}  // namespace brisel::platformprobe

using namespace brisel::platformprobe;

/// A form of two text areas, "memo" and "other", new for each test; each test program's class
/// derives from it.
class PlatformFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm> m_form;
    TMemo* m_memo = nullptr;
    TMemo* m_other = nullptr;
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }
    void setText(const QByteArray& bytes) { m_memo->Lines->setText(bytes.toStdString()); }

private Q_SLOTS:
    void initTestCase() {
        m_application = std::make_unique<TApplication>();
        m_application->initialize();
        m_application->setTitle("Brisel");
        QVERIFY(m_folder.isValid());
    }

    void init() {
        m_form = std::make_unique<TForm>(m_application.get(), "form");
        m_memo = new TMemo(m_form.get(), "memo");
        m_memo->setBounds(0, 0, 300, 200);
        m_other = new TMemo(m_form.get(), "other");
        m_other->setBounds(0, 250, 300, 200);
        m_form->show();
        QApplication::setActiveWindow(of(m_form.get()));
        QVERIFY(QTest::qWaitForWindowActive(of(m_form.get())));
        QApplication::clipboard()->clear();
    }

    void cleanup() { m_form.reset(); }
};
