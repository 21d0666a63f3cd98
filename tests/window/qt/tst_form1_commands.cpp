// SPDX-License-Identifier: GPL-3.0-or-later
// What the Qt main window's commands do beyond the cases of the behaviour table
// (tests/window/behaviour_test.cpp): Load File and its dialog, Paste, Create Table against the
// batch converter, Copy, typing in the listing, and Exit.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include "briselmain.h"
#include "dialog_driver.h"
#include "form1_fixture.h"
#include "platform/qt/qt_widgets.h"
#include "table/convert.h"
#include "table/windows1252.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;
using brisel::qt::of;

// Drives the main window through clicks, keys and dialogs, then compares the bytes its areas hold
// with expected ones. A slot ending in _data supplies the rows for the slot of the same name,
// which fetches them by column name. The marks from steps() are the shared state to watch: E--
// after a load, -EE once a table is built. A modal dialog or message box opens inside the call
// that causes it, so its driver or watcher is set up before that call. The exit test sets the
// usual window aside and runs the application's own event loop.
class Form1CommandsTest : public Form1Fixture {
    Q_OBJECT

private Q_SLOTS:
    void loadMakesLineEndsUniform_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("listing");
        QTest::addRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::addRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::addRow("CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
        // LF CR counts as two breaks and CR LF as one: after "a" come LF and CR, after "b" come CR
        // and CR LF, so each place gives two breaks. The "c" at the end gains none.
        QTest::addRow("mixed, no final break")
            << QByteArray("a\n\rb\r\r\nc") << QByteArray("a\r\n\r\nb\r\n\r\nc");
        QTest::addRow("empty") << QByteArray() << QByteArray();
        // The length 9 is given because a QByteArray built from a literal alone would stop at the
        // NUL. What follows the NUL is dropped, and "cd" is left without a break.
        QTest::addRow("NUL cuts") << QByteArray("ab\ncd\0ef\n", 9) << QByteArray("ab\r\ncd");
        QTest::addRow("bytes 128 to 255 kept")
            << QByteArray("\x80\xe9\xff\n") << QByteArray("\x80\xe9\xff\r\n");
    }

    void loadMakesLineEndsUniform() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, listing);
        // Text is planted in the table and the log, so the empty areas expected below show that
        // loading clears them.
        m_form->M_Table->Lines->add("old table");
        m_form->M_Log->Lines->add("old log");
        QVERIFY(writeFile(path("ends.txt"), file));
        MessageBoxWatcher errors;
        m_window.load(path("ends.txt"));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(bytesOf(m_form->M_CapOut), listing);
        QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
        QCOMPARE(steps(), QStringLiteral("E--"));
    }

    // A failed load still empties the listing, but the table and the button marks stay as they
    // were after Create Table.
    void loadOfAMissingFileShowsOneMessageAndChangesNoButton() {
        run("load");
        run("create");
        const QByteArray table = bytesOf(m_form->M_Table);
        const QString missing = path("not here.txt");
        MessageBoxWatcher errors;
        m_window.load(missing);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.title, QStringLiteral("Brisel"));
        QCOMPARE(errors.text, "Cannot open file " + missing + ": No such file or directory.");
        QCOMPARE(errors.icon, int(QMessageBox::Critical));
        QCOMPARE(errors.buttons, int(QMessageBox::Ok));
        QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(steps(), QStringLiteral("-EE"));
        // The window goes on taking commands.
        run("load");
        QCOMPARE(bytesOf(m_form->M_CapOut), smallListing);
    }

    // A cancelled dialog leaves nothing to offer the next time; a confirmed one leaves its file.
    void openDialogOffersTheLastFileConfirmed() {
        QString offered;
        brisel::dialogs::cancelFileDialog(&offered);
        m_window.click(m_form->B_LoadFile);
        QCOMPARE(offered, QString());
        run("load");
        // The handler is armed before the click, since the dialog runs inside it. It must also
        // reject the dialog, or the click would not return.
        brisel::dialogs::whenModal([&offered](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // value(0) gives an empty string when no file is selected, so the comparison fails
            // instead of reading past the list.
            offered = dialog ? dialog->selectedFiles().value(0) : QString();
            if (dialog) dialog->reject();
        });
        m_window.click(m_form->B_LoadFile);
        QCOMPARE(offered, path("listing.txt"));
    }

    void pasteTakesTheClipboardText_data() {
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QByteArray>("clipboard");  // UTF-8, as another program offers it
        QTest::addColumn<QByteArray>("listing");
        // Unlike Load File, Paste does not make line ends uniform.
        QTest::addRow("line ends kept as they are")
            << true << QByteArray("a\nb\rc\r\n") << QByteArray("a\nb\rc\r\n");
        // The UTF-8 pairs C3 A9 and C3 84 become the single Windows-1252 bytes E9 and C4.
        QTest::addRow("accented letters as shown")
            << true << QByteArray("caf\xc3\xa9 \xc3\x84") << QByteArray("caf\xe9 \xc4");
        QTest::addRow("no text on the clipboard") << false << QByteArray() << QByteArray();
    }

    void pasteTakesTheClipboardText() {
        QFETCH(bool, hasText);
        QFETCH(QByteArray, clipboard);
        QFETCH(QByteArray, listing);
        run("load");
        run("create");
        // This extra line would survive a paste that added to the listing instead of replacing it.
        // It must go even when the clipboard has no text.
        m_form->M_CapOut->Lines->add("typed");
        if (hasText) WindowFixture::setClipboardText(clipboard);
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), listing);
        QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
        // After a paste the last two marks stay E although the table is now empty; a load would
        // give E--.
        QCOMPARE(steps(), QStringLiteral("EEE"));
    }

    void createTableGivesWhatTheBatchConverterGives_data() {
        QTest::addColumn<QString>("listing");
        QTest::addRow("small listing") << path("listing.txt");
        for (const QString& folder :
             {QStringLiteral(BRISEL_EXAMPLES), QStringLiteral(BRISEL_TEST_DATA)}) {
            // Each text file found in the two folders becomes a row, named folder/file so that
            // equal file names stay apart. A listing added there is tested without a change here.
            for (const QFileInfo& file : QDir(folder).entryInfoList({"*.txt"}, QDir::Files))
                QTest::addRow("%s/%s", qPrintable(QDir(folder).dirName()),
                              qPrintable(file.fileName()))
                    << file.absoluteFilePath();
        }
    }

    void createTableGivesWhatTheBatchConverterGives() {
        QFETCH(QString, listing);
        const QByteArray bytes = readFile(listing);
        // The converter gets the file's raw bytes, while the window converts the text its load has
        // already given uniform line ends. Both ways must give the same table and log.
        const auto expected = brisel::table::convertListing(bytes.toStdString());
        m_window.load(listing);
        m_window.click(m_form->B_Create);
        QCOMPARE(bytesOf(m_form->M_Table), QByteArray::fromStdString(expected.table));
        QCOMPARE(bytesOf(m_form->M_Log), QByteArray::fromStdString(expected.log));

        const QString saved = path("converted.brs");
        m_window.save(saved);
        QCOMPARE(readFile(saved), QByteArray::fromStdString(expected.table));
        m_window.click(m_form->B_CopyClip);
        QCOMPARE(clipboardBytes(), QByteArray::fromStdString(expected.table));
        // The text form is checked apart from the bytes: each Windows-1252 byte has to arrive as
        // its Unicode character.
        QCOMPARE(clipboardText(),
                 QString::fromStdU16String(brisel::table::utf16OfWindows1252(expected.table)));
    }

    void copyPutsTheTableBytesOnTheClipboard() {
        run("load");
        run("create");
        // These bytes are the euro sign, e acute and y diaeresis in Windows-1252, so the text on
        // the clipboard must end with those three characters and the break that add() puts after
        // them.
        m_form->M_Table->Lines->add("\x80\xe9\xff");
        const QByteArray table = bytesOf(m_form->M_Table);
        // With the focus in the listing, the copy cannot depend on the table area having it.
        m_window.focus(m_form->M_CapOut);
        m_window.click(m_form->B_CopyClip);
        QCOMPARE(clipboardBytes(), table);
        QVERIFY(clipboardText().endsWith(QString::fromUtf8("\xe2\x82\xac\xc3\xa9\xc3\xbf\r\n")));
        QCOMPARE(bytesOf(m_form->M_Table), table);
        // One side counts characters and the other bytes. They agree when each byte shows as one
        // character and the whole table is left selected.
        QCOMPARE(of(m_form->M_Table)->selectedText().size(), table.size());
        // The mouse click moves the focus to the button, as on the platform; the table area
        // does not take it.
        QVERIFY(QApplication::focusWidget() != of(m_form->M_Table));
        // The same bytes come back through "Paste from Cipboard".
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), table);
    }

    void typingInTheListingChangesNoButton() {
        run("load");
        run("create");
        m_window.focus(m_form->M_CapOut);
        QTest::keyClicks(of(m_form->M_CapOut), "xy");
        QTest::keyClick(of(m_form->M_CapOut), Qt::Key_Return);
        // After a load the cursor stands at the start of the listing, so typed text comes first,
        // and Return inserts CR LF.
        QVERIFY(bytesOf(m_form->M_CapOut).startsWith("xy\r\n"));
        QCOMPARE(steps(), QStringLiteral("-EE"));
        QVERIFY(!bytesOf(m_form->M_Table).isEmpty());
    }

    void exitEndsTheEventLoop_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::addRow("Exit Program") << false;
        QTest::addRow("close box") << true;
    }

    void exitEndsTheEventLoop() {
        QFETCH(bool, closeBox);
        // The application needs a main form of its own for this test, so the fixture's window is
        // closed first and the steps below use main, not m_form.
        m_window.closeWindow();
        TForm1* main = nullptr;
        m_window.application().createForm(main);
        QVERIFY(m_window.application().mainForm() == main);
        // A zero timer fires once the loop runs, so the clicks happen inside run(). Capturing by
        // reference is sound because run() returns before these locals go.
        QTimer::singleShot(0, of(main), [&] {
            // A table that was never saved asks nothing.
            brisel::dialogs::typeIntoFileDialog(path("listing.txt"));
            QTest::mouseClick(of(main->B_LoadFile), Qt::LeftButton);
            QTest::mouseClick(of(main->B_Create), Qt::LeftButton);
            if (closeBox) {
                main->close();
            } else {
                QTest::mouseClick(of(main->Button1), Qt::LeftButton);
            }
        });
        // Should the loop not end, stop it so that the test fails rather than hangs.
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        // Leaving the loop this way would look like a normal exit, so the flag is what tells the
        // two apart.
        connect(&guard, &QTimer::timeout, this, [&timedOut] {
            timedOut = true;
            QApplication::exit(1);
        });
        guard.start(20000);
        m_window.application().run();
        QVERIFY(!timedOut);
        QVERIFY(m_window.application().mainForm() == nullptr);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated .moc has to be included
// after it.
QTEST_MAIN(Form1CommandsTest)
#include "tst_form1_commands.moc"
