// SPDX-License-Identifier: GPL-3.0-or-later
// What the bad-input test programs share: a small listing and filler listings of any size, and
// the window new for each test with the small listing in its folder.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTest>

#include "briselmain.h"
#include "window_fixture.h"
#include "window_probe.h"

namespace brisel::probe {

/// A listing with a model-selection section and an estimate block, LF line ends.
extern const QByteArray smallListing;

/// Exactly `size` bytes of lines of "x", each line 100 bytes with its `lineEnd`.
QByteArray fillerLines(qsizetype size, const QByteArray& lineEnd);

/// A listing of model-selection markers, each line 4000 bytes: the table copies six lines of
/// the listing for every marker line, so its table is about six times the listing's size.
QByteArray markerLines(qsizetype size);

}  // namespace brisel::probe

// The names the tests use unqualified.
using namespace brisel::probe;

/// The window under test, new for each test, the small listing in its folder as "small.txt";
/// each test program's class derives from it.
class BadInputFixture : public QObject {
    Q_OBJECT

protected:
    WindowFixture m_window;
    TForm1* m_form = nullptr;

    QString path(const QString& name) const { return m_window.path(name); }
    QString steps() const { return m_window.steps(); }

    // A table built from the small listing: the state that a failed command must keep.
    void buildSmallTable() {
        m_window.load(path("small.txt"));
        m_window.create();
        QCOMPARE(steps(), QStringLiteral("-EE"));
        QVERIFY(!bytesOf(m_form->M_Table).isEmpty());
    }

private Q_SLOTS:
    void initTestCase() {
        m_window.startApplication();
        QVERIFY(writeFile(path("small.txt"), smallListing));
    }

    void init() {
        m_window.openWindow();
        m_form = &m_window.form();
    }

    void cleanup() { m_window.closeWindow(); }
};
