// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer's text area with the clipboard and the keyboard: copy and paste of every
// byte, a paste over the selection, the editing keys, and the selection shown only with the focus.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tmemo.h"
#include "platform_fixture.h"

// Works with two text areas, m_memo and m_other, and reads their content back as raw bytes, so
// that a changed line break or code page shows. setText fills m_memo, while m_other takes a paste
// or holds the focus. The clipboard outlives a single test, so a test that pastes puts its own
// content there first. Tests that depend on the focus wait for it with QTRY_COMPARE before they
// press a key or take a picture.
class PlatformKeysTest : public PlatformFixture {
    Q_OBJECT

private Q_SLOTS:
    void copyAndPasteKeepEveryByte() {
        setText(allBytes());
        m_memo->selectAll();
        m_memo->copyToClipboard();
        QCOMPARE(QApplication::clipboard()->mimeData()->data("application/x-brisel-bytes"),
                 allBytes());
        m_other->pasteFromClipboard();
        QCOMPARE(bytesOf(*m_other), allBytes());
    }

    void pasteReplacesTheSelectionAtTheCaret() {
        QApplication::clipboard()->setText(QStringLiteral("new"));
        setText("keep OLD keep");
        of(m_memo)->setSelection(0, 5, 0, 8);
        m_memo->pasteFromClipboard();
        QCOMPARE(bytesOf(*m_memo), QByteArray("keep new keep"));
    }

    void editingKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("focus");
        QTest::addRow("Enter types CR LF")
            << int(Qt::Key_Return) << 0 << QByteArray("\r\n") << "memo";
        QTest::addRow("Tab moves on") << int(Qt::Key_Tab) << 0 << QByteArray() << "other";
        QTest::addRow("Ctrl+V pastes the bytes")
            << int(Qt::Key_V) << int(Qt::ControlModifier) << QByteArray("\xe9\n") << "memo";
    }

    void editingKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, text);
        QFETCH(QString, focus);
        // Here the clipboard holds the character U+00E9, yet the Ctrl+V row expects the single
        // byte E9. The pasted LF must stay a lone LF, although Enter types CR LF.
        QApplication::clipboard()->setText(QString::fromLatin1("\xe9\n"));
        m_memo->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), of(m_memo));
        QTest::keyClick(of(m_memo), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(bytesOf(*m_memo), text);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    void selectionShowsOnlyWhileFocused() {
        setText("selected text\r\n");
        m_other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), of(m_other));
        const QImage plain = of(m_memo)->grab().toImage();
        m_memo->selectAll();
        QCOMPARE(of(m_memo)->grab().toImage(), plain);
        m_memo->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), of(m_memo));
        QVERIFY(of(m_memo)->grab().toImage() != plain);
        m_other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), of(m_other));
        QCOMPARE(of(m_memo)->grab().toImage(), plain);
        // An unchanged picture could also mean a lost selection, so this checks that the selection
        // itself outlives the focus.
        QVERIFY(of(m_memo)->hasSelectedText());
    }
};

QTEST_MAIN(PlatformKeysTest)
#include "tst_platform_keys.moc"
