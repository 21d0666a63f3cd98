// SPDX-License-Identifier: GPL-3.0-or-later
// What the Qt main window's test programs share: a small listing in the test's folder, and the
// window new for each test, with its commands run by name.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTest>

#include "briselmain.h"
#include "window_fixture.h"
#include "window_probe.h"

namespace brisel::probe {

/// A listing with a model-selection section, two estimate blocks and bytes above 127.
extern const QByteArray smallListing;

}  // namespace brisel::probe

// The names the tests use unqualified.
using namespace brisel::probe;

/// The main window under test, new for each test, the small listing in its folder as
/// "listing.txt"; each test program's class derives from it.
class Form1Fixture : public QObject {
    Q_OBJECT

protected:
    WindowFixture m_window;
    // The window of the current test; each test gets a new one, as after start-up.
    TForm1* m_form = nullptr;

    QString path(const QString& name) const { return m_window.path(name); }
    QString steps() const { return m_window.steps(); }

    // Runs one command by name, as the tests' tables spell them.
    void run(const QString& command) {
        if (command == "load") {
            m_window.load(path("listing.txt"));
        } else if (command == "paste") {
            WindowFixture::setClipboardText("pasted\r\n");
            m_window.click(m_form->B_Paste);
        } else if (command == "create") {
            m_window.create();
        } else {
            QFAIL(qPrintable("unknown command " + command));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        m_window.startApplication();
        QVERIFY(writeFile(path("listing.txt"), smallListing));
    }

    void init() {
        m_window.openWindow();
        m_form = &m_window.form();
    }

    void cleanup() { m_window.closeWindow(); }
};
