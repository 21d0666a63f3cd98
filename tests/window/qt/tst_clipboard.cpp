// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard between Brisel and other programs. Brisel's texts are Windows-1252 bytes: a
// copy offers other programs their Unicode text in every plain-text form, and Brisel's own
// paste the very bytes; a paste of another program's text takes its Windows-1252 bytes.
// Other programs are played by reading and writing the clipboard through QClipboard, as any
// Qt program does.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;
using brisel::qt::of;

namespace {

// Every byte from 1 to 255: NUL ends a text for many programs.
QByteArray everyByte() {
    QByteArray bytes;
    for (int byte = 1; byte < 256; ++byte) bytes += char(byte);
    return bytes;
}

}  // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_window;
    TForm1* m_form = nullptr;

    // "Copy to Clipboard" of a table area holding `table`.
    void copyTable(const QByteArray& table) {
        WindowFixture::setClipboardText("Model selection criteria.\r\n");
        m_window.click(m_form->B_Paste);
        m_window.create();
        m_form->M_Table->Lines->setText(table.toStdString());
        m_window.click(m_form->B_CopyClip);
    }

private Q_SLOTS:
    void initTestCase() { m_window.startApplication(); }

    void init() {
        m_window.openWindow();
        m_form = &m_window.form();
    }

    void cleanup() { m_window.closeWindow(); }

    void copyOffersOtherProgramsTheUnicodeText_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("text");  // what another program reads
        QTest::addRow("plain ASCII, tabs and line ends")
            << QByteArray("Model\tN\r\nM(o)\t477 \r\n")
            << QStringLiteral("Model\tN\r\nM(o)\t477 \r\n");
        QTest::addRow("Latin-1 letters")
            << QByteArray("caf\xe9 \xc4 \xff") << QString::fromUtf8("caf\u00e9 \u00c4 \u00ff");
        QTest::addRow("euro, quotes, dashes and ellipsis")
            << QByteArray("\x80 \x93q\x94 \x91s\x92 \x96 \x97 \x85")
            << QString::fromUtf8("\u20ac \u201cq\u201d \u2018s\u2019 \u2013 \u2014 \u2026");
        QTest::addRow("letters of 0x80 to 0x9F")
            << QByteArray("\x8a\x8c\x8e\x9a\x9c\x9e\x9f\x83\x99")
            << QString::fromUtf8("\u0160\u0152\u017d\u0161\u0153\u017e\u0178\u0192\u2122");
        QTest::addRow("the five bytes Windows-1252 leaves undefined")
            << QByteArray("\x81\x8d\x8f\x90\x9d")
            << QString::fromUtf8("\u0081\u008d\u008f\u0090\u009d");
    }

    void copyOffersOtherProgramsTheUnicodeText() {
        QFETCH(QByteArray, table);
        QFETCH(QString, text);
        copyTable(table);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasText());
        QCOMPARE(data->text(), text);
        // Every plain-text form holds the same text as UTF-8; none holds the raw bytes.
        int textForms = 0;
        for (const QString& format : data->formats()) {
            if (!format.startsWith(QLatin1String("text/"))) continue;
            ++textForms;
            QCOMPARE(QString::fromUtf8(data->data(format)), text);
        }
        QVERIFY(data->formats().contains(QStringLiteral("text/plain")));
        QVERIFY(data->formats().contains(QStringLiteral("text/plain;charset=utf-8")));
        QCOMPARE(textForms, 2);
        // Brisel's own paste takes the bytes back.
        QCOMPARE(clipboardBytes(), table);
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), table);
    }

    void pasteTakesAnotherProgramsTextInWindows1252_data() {
        QTest::addColumn<QString>("text");  // what another program put on the clipboard
        QTest::addColumn<QByteArray>("listing");
        QTest::addRow("ASCII, line ends kept")
            << QStringLiteral("a\nb\rc\r\n") << QByteArray("a\nb\rc\r\n");
        QTest::addRow("accented letters") << QString::fromUtf8("caf\u00e9 na\u00efve \u00ff")
                                          << QByteArray("caf\xe9 na\xefve \xff");
        QTest::addRow("euro, curly quotes, dashes, ellipsis, trade mark")
            << QString::fromUtf8(
                   "\u20ac5 \u201cM(h)\u201d \u2018x\u2019 \u2013 \u2014 \u2026 \u2122")
            << QByteArray(
                   "\x80"
                   "5 \x93M(h)\x94 \x91x\x92 \x96 \x97 \x85 \x99");
        QTest::addRow("letters Windows-1252 has beyond Latin-1")
            << QString::fromUtf8("\u0160\u0161\u0152\u0153\u017d\u017e\u0178\u0192")
            << QByteArray("\x8a\x9a\x8c\x9c\x8e\x9e\x9f\x83");
        QTest::addRow("letters it lacks, one ? each")
            << QString::fromUtf8("\u0141\u00f3d\u017a \u4e2d\u6587")
            << QByteArray(
                   "?\xf3"
                   "d? ??");
        QTest::addRow("a character beyond the first 65536, one ?")
            << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
        QTest::addRow("control characters: the five undefined bytes kept, the others ?")
            << QString::fromUtf8("\u0080\u0081\u008d\u008f\u0090\u009d\u009f")
            << QByteArray("?\x81\x8d\x8f\x90\x9d?");
    }

    void pasteTakesAnotherProgramsTextInWindows1252() {
        QFETCH(QString, text);
        QFETCH(QByteArray, listing);
        // Put there as another Qt program puts text: QClipboard::setText.
        QApplication::clipboard()->setText(text);
        MessageBoxWatcher boxes;
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), listing);
        // Ctrl+V in an area takes the same bytes.
        m_window.focus(m_form->M_Log);
        QTest::keyClick(of(m_form->M_Log), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bytesOf(m_form->M_Log), listing);
        QCOMPARE(boxes.count(), 0);
    }

    // A copied text that goes through another program (a spreadsheet) and back as its Unicode
    // text keeps every byte: each has a character of its own.
    void everyByteSurvivesATripThroughAnotherProgram() {
        copyTable(everyByte());
        const QString shown = QApplication::clipboard()->text();
        QCOMPARE(shown.size(), everyByte().size());
        QApplication::clipboard()->setText(shown);
        QVERIFY(!QApplication::clipboard()->mimeData()->hasFormat("application/x-brisel-bytes"));
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), everyByte());
    }
};

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
