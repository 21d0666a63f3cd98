// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt main window, built for real and driven through its buttons, its file dialogs and its
// message boxes, as a user would drive it: its looks, places, keys and focus, and what its
// commands do beyond the cases of the behaviour table (tests/window/behaviour_test.cpp).
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <memory>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "table/convert.h"
#include "table/windows1252.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;
using brisel::qt::of;

namespace {

// A listing with a model-selection section, two estimate blocks and bytes above 127.
const QByteArray smallListing =
    "Model selection criteria.  Model selected has maximum value.\r\n"
    "\r\n"
    " Model      M(o)   M(h)   M(b)\r\n"
    " Criteria   0.54   0.73   1.00\r\n"
    "\r\n"
    "\r\n"
    " Appropriate model probably is M(h)\r\n"
    " Suggested estimator: see the section for model M(h).\r\n"
    " See model M(o) of the guide\xe9\r\n"
    " Population estimate is    477  with standard error      63.2590\r\n"
    "\r\n"
    "     95% confidence interval  353  to  617\r\n"
    "\r\n"
    "     Profile likelihood interval  360  to  640\r\n"
    " See model M(h) of the guide\xff\r\n"
    " Population estimate is    351  with standard error      64.5538\r\n"
    "\r\n"
    "     95% confidence interval  281  to  494\r\n";

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test function, and again
// around each row that a function's _data slot supplies. A test brings the window into a known
// state, sets up the answer to the next file dialog or message box, clicks, and compares the
// areas' bytes, the button states and the files written. The window is new for each run, but the
// application and the folder of files are shared, so a file left by one test is there for the
// next.
class Form1Test : public QObject {
    Q_OBJECT

private:
    // Outlives the single tests: listing.txt, written once in initTestCase, is loaded from its
    // folder by most of what follows.
    WindowFixture m_window;
    // The window of the current test; each test gets a new one, as after start-up.
    TForm1* m_form = nullptr;

    QString path(const QString& name) const { return m_window.path(name); }
    // The states of the step buttons as a short string, E for enabled. The tests expect "---" in a
    // new window, "E--" after a load, "-EE" once a table is built, and "EEE" after a paste over a
    // built table.
    QString steps() const { return m_window.steps(); }

    // Runs one command by name, as the tables below spell them.
    void run(const QString& command) {
        if (command == "load") {
            m_window.load(path("listing.txt"));
        } else if (command == "paste") {
            // The text is put on the clipboard here, so the result does not hang on what an
            // earlier test copied. It stays there afterwards, which enterClicksTheFocusedButton
            // relies on when its key press pastes a second time.
            WindowFixture::setClipboardText("pasted\r\n");
            m_window.click(m_form->B_Paste);
        } else if (command == "create") {
            m_window.create();
        } else {
            // QFAIL returns from this helper, not from the test that called it. The test is marked
            // as failed but goes on with its next line.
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
        // The pointer must be taken anew after every openWindow, since it belongs to one window;
        // twoLabelsAreBlackWhateverTheTheme does the same when it reopens the window halfway.
        m_form = &m_window.form();
    }

    // Runs after a failed test too. After exitEndsTheEventLoop it is the second closeWindow in a
    // row, so closing must also work when no window is open.
    void cleanup() { m_window.closeWindow(); }

    void startsWithEmptyAreasAndOnlyLoadPasteExitEnabled() {
        QCOMPARE(m_window.window()->windowTitle(), QStringLiteral("Brisel (Vers. 1.1)"));
        for (TMemo* area : {m_form->M_CapOut, m_form->M_Table, m_form->M_Log})
            QCOMPARE(bytesOf(area), QByteArray());
        QCOMPARE(steps(), QStringLiteral("---"));
        QVERIFY(m_form->B_LoadFile->enabled());
        QVERIFY(m_form->B_Paste->enabled());
        QVERIFY(m_form->Button1->enabled());
        // Compared byte for byte: the blanks before the line breaks belong to the text, and the
        // last line ends without a break.
        QCOMPARE(bytesOf(m_form->Memo2),
                 QByteArray("1. Load or paste capture \r\noutput file \r\n2. Click Create Table "
                            "\r\n3. Save or copy table to \r\nclipboard to view in Excel or "
                            "\r\nanother programm"));
        QCOMPARE(m_form->Memo1->Lines->count(), 6);
        QCOMPARE(m_form->Memo1->Lines->get(0), std::string("Brisel"));
        QCOMPARE(m_form->Memo1->Lines->get(3), std::string("Contact:"));
    }

    // The rows hold the design in pixels at 120 ppi, and the test scales them to 96 ppi. The
    // caption column is compared for buttons and labels alone; for the text areas it stays empty
    // and unused.
    void controlsSitAtTheirDesignPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("design");  // pixels at 120 ppi
        QTest::addColumn<QString>("caption");
        const QString none;
        QTest::addRow("M_CapOut") << "M_CapOut" << QRect(7, 39, 562, 277) << none;
        QTest::addRow("M_Table") << "M_Table" << QRect(7, 362, 562, 319) << none;
        QTest::addRow("B_LoadFile") << "B_LoadFile" << QRect(604, 362, 120, 40) << "Load File";
        QTest::addRow("B_Create") << "B_Create" << QRect(604, 410, 120, 103) << "Create Table";
        QTest::addRow("B_SaveTable") << "B_SaveTable" << QRect(604, 519, 120, 41) << "Save Table";
        QTest::addRow("M_Log") << "M_Log" << QRect(588, 39, 319, 277) << none;
        QTest::addRow("B_CopyClip")
            << "B_CopyClip" << QRect(736, 519, 175, 41) << "Copy to Clipboard";
        QTest::addRow("B_Paste") << "B_Paste" << QRect(736, 362, 175, 40) << "Paste from Cipboard";
        QTest::addRow("Memo1") << "Memo1" << QRect(736, 568, 175, 111) << none;
        QTest::addRow("Button1") << "Button1" << QRect(604, 641, 120, 40) << "Exit Program";
        QTest::addRow("Memo2") << "Memo2" << QRect(736, 410, 171, 103) << none;
        // Labels size themselves to their captions: only the corner is fixed.
        QTest::addRow("Label1") << "Label1" << QRect(7, 7, 0, 0) << "Capture Output";
        QTest::addRow("Label2") << "Label2" << QRect(7, 331, 0, 0) << "Table of Estimates";
        QTest::addRow("Label3") << "Label3" << QRect(588, 7, 0, 0) << "Log File";
        QTest::addRow("Label4") << "Label4" << QRect(583, 370, 0, 0) << "1";
        QTest::addRow("Label5") << "Label5" << QRect(583, 449, 0, 0) << "2";
        QTest::addRow("Label6") << "Label6" << QRect(583, 528, 0, 0) << "3";
    }

    void controlsSitAtTheirDesignPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, design);
        QFETCH(QString, caption);
        QWidget* window = m_window.window();
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        // 96 / 120 is 0.8, and each number is rounded by itself. B_LoadFile at (604, 362), 120 by
        // 40, is thus expected at (483, 290), 96 by 32, from 483.2 and 289.6.
        auto at96 = [](int pixels) { return qRound(pixels * 0.8); };
        const QRect expected(at96(design.x()), at96(design.y()), at96(design.width()),
                             at96(design.height()));
        // Growing the window moves and resizes nothing.
        for (const QSize size : {window->size(), QSize(1400, 1000)}) {
            // The first pass sets the size the window already has and so checks the layout as
            // opened; the second checks it again after the window has grown.
            window->resize(size);
            QCOMPARE(control->pos(), expected.topLeft());
            // A design width of 0 marks a label, whose size depends on its font and caption and so
            // cannot be a fixed number.
            if (design.width() > 0) QCOMPARE(control->size(), expected.size());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), caption);
            // A label narrower than its size hint would cut off its caption.
            QVERIFY(label->width() >= label->sizeHint().width());
            // The one-character captions are the step numbers "1", "2" and "3", which must be
            // bold; the longer captions must not be.
            QCOMPARE(label->font().bold(), caption.size() == 1);
        }
    }

    void createTableLooksAsDesigned() {
        const QFont font = of(m_form->B_Create)->font();
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QCOMPARE(font.pointSizeF(), 10.8);
        // The Active group is named because Create Table is disabled in a new window, and a lookup
        // without a group would give the colour of the disabled state.
        QCOMPARE(of(m_form->B_Create)->palette().color(QPalette::Active, QPalette::ButtonText),
                 QColor(Qt::red));
        QCOMPARE(of(m_form->M_CapOut)->font().family(), QStringLiteral("Courier New"));
        QVERIFY(of(m_form->Memo1)->isReadOnly());
        QVERIFY(of(m_form->Memo2)->isReadOnly());
        QVERIFY(!of(m_form->M_CapOut)->isReadOnly());
        QCOMPARE(of(m_form->Memo1)->color(), QColor(255, 128, 64));
    }

    // The notes beside the buttons show all their lines, the last one included, without
    // scrolling.
    void notesShowAllTheirLines_data() {
        QTest::addColumn<QString>("note");
        QTest::addRow("steps") << "Memo2";
        QTest::addRow("contact") << "Memo1";
    }

    void notesShowAllTheirLines() {
        QFETCH(QString, note);
        auto* area = m_window.window()->findChild<QsciScintilla*>(note);
        QVERIFY(area);
        const long end = area->length();
        // The top of the line that holds the last position, plus the height of a line, gives the
        // lower edge of the text, counted from the top of the view.
        const long bottom =
            area->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, end) +
            area->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
        QVERIFY2(bottom <= area->viewport()->height(),
                 qPrintable(QStringLiteral("last line ends at %1 of %2")
                                .arg(bottom)
                                .arg(area->viewport()->height())));
        // The position above is relative to the view, so a note scrolled down could pass that
        // check with its first lines hidden. This rules it out.
        QCOMPARE(area->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0L);
    }

    // Goes through all child widgets, inner ones included, so a hint added anywhere in the window
    // makes the test fail. The list is sorted because findChildren returns widgets in the order of
    // the object tree.
    void onlyTheListingAreaAndCreateTableHaveHints() {
        QStringList hinted;
        for (QWidget* widget : m_window.window()->findChildren<QWidget*>())
            if (!widget->toolTip().isEmpty())
                hinted << widget->objectName() + ": " + widget->toolTip();
        hinted.sort();
        QCOMPARE(hinted, QStringList({"B_Create: Create table of estimates",
                                      "M_CapOut: Load or Paste Capture output file in here"}));
    }

    // Each list of visited controls starts and ends with M_CapOut, so a row covers one full round.
    // Disabled buttons drop out of it: at the start the step buttons are missing, and with a table
    // built B_Create is missing, because building the table disabled it.
    void tabVisitsTheControlsInOrder_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("visited");
        QTest::addRow("at start, step buttons passed over")
            << QStringList()
            << QStringList{"M_CapOut", "M_Table", "B_LoadFile", "M_Log",   "B_Paste",
                           "Memo1",    "Button1", "Memo2",      "M_CapOut"};
        QTest::addRow("with a table built")
            << QStringList{"load", "create"}
            << QStringList{"M_CapOut",  "M_Table", "B_LoadFile", "B_SaveTable",
                           "B_Results", "M_Log",   "B_CopyClip", "B_Paste",
                           "Memo1",     "Button1", "Memo2",      "M_CapOut"};
    }

    void tabVisitsTheControlsInOrder() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, visited);
        for (const QString& command : before) run(command);
        m_window.focus(m_form->M_CapOut);
        QStringList seen{QApplication::focusWidget()->objectName()};
        // Starts at 1 because entry 0 is the control that had the focus before the first Tab. The
        // nine names of the first row therefore take eight key presses.
        for (int step = 1; step < visited.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, visited);
        // Tab moved the focus; it typed nothing.
        QVERIFY(!bytesOf(m_form->M_CapOut).contains('\t'));
        QVERIFY(!bytesOf(m_form->M_Log).contains('\t'));
    }

    void loadMakesLineEndsUniform_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("listing");
        QTest::addRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::addRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::addRow("CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
        // CR LF is one break, but LF CR is two. In "a\n\rb\r\r\nc" the LF and the CR after "a"
        // each end a line, and so do the lone CR and the CR LF after "b", which gives two breaks
        // in both places. No break is added after "c".
        QTest::addRow("mixed, no final break")
            << QByteArray("a\n\rb\r\r\nc") << QByteArray("a\r\n\r\nb\r\n\r\nc");
        QTest::addRow("empty") << QByteArray() << QByteArray();
        // The length 9 is given because QByteArray would otherwise end the text at the NUL. The
        // load keeps what comes before the NUL, "ab" and "cd".
        QTest::addRow("NUL cuts") << QByteArray("ab\ncd\0ef\n", 9) << QByteArray("ab\r\ncd");
        QTest::addRow("bytes 128 to 255 kept")
            << QByteArray("\x80\xe9\xff\n") << QByteArray("\x80\xe9\xff\r\n");
    }

    void loadMakesLineEndsUniform() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, listing);
        // Text is put into both areas first, so that finding them empty afterwards shows that the
        // load cleared them.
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

    // A failed load is not without effect: it empties the listing area, but keeps the table and
    // the button states. The last step loads a good file to show that the window still works.
    void loadOfAMissingFileShowsOneMessageAndChangesNoButton() {
        run("load");
        run("create");
        const QByteArray table = bytesOf(m_form->M_Table);
        const QString missing = path("not here.txt");
        // Set up before the command, because the box appears while the command runs and has to be
        // answered before the click can return.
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

    void openDialogOffersTheLastFileConfirmed() {
        QString offered;
        // Must come before the click. The dialog is modal, so the click returns only once
        // something has closed it.
        brisel::dialogs::cancelFileDialog(&offered);
        m_window.click(m_form->B_LoadFile);
        QCOMPARE(offered, QString());
        run("load");
        // Reads the selection directly and then rejects the dialog; without the reject the click
        // below would not return. value(0) gives an empty string if nothing is selected, so that
        // case fails the comparison instead of reading past the list.
        brisel::dialogs::whenModal([&offered](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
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
        QTest::addRow("line ends kept as they are")
            << true << QByteArray("a\nb\rc\r\n") << QByteArray("a\nb\rc\r\n");
        // The clipboard offers UTF-8, while the listing holds one byte per letter: c3 a9 becomes
        // e9, and c3 84 becomes c4.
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
        m_form->M_CapOut->Lines->add("typed");
        if (hasText) WindowFixture::setClipboardText(clipboard);
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), listing);
        QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
        // Unlike a load, which ends in "E--", a paste enables Create Table and leaves the other
        // two step buttons as they were. After a built table, "-EE" therefore becomes "EEE",
        // although the table area is now empty.
        QCOMPARE(steps(), QStringLiteral("EEE"));
    }

    void createTableGivesWhatTheBatchConverterGives_data() {
        QTest::addColumn<QString>("listing");
        QTest::addRow("small listing") << path("listing.txt");
        // Each .txt file in the two folders becomes a row named folder/file, so a new example is
        // tested without a change here. A folder that is missing or empty adds no rows and raises
        // no failure. Both macros must be string literals defined by the build.
        for (const QString& folder :
             {QStringLiteral(BRISEL_EXAMPLES), QStringLiteral(BRISEL_TEST_DATA)}) {
            for (const QFileInfo& file : QDir(folder).entryInfoList({"*.txt"}, QDir::Files))
                QTest::addRow("%s/%s", qPrintable(QDir(folder).dirName()),
                              qPrintable(file.fileName()))
                    << file.absoluteFilePath();
        }
    }

    void createTableGivesWhatTheBatchConverterGives() {
        QFETCH(QString, listing);
        const QByteArray bytes = readFile(listing);
        // The converter gets the file's raw bytes, while the window goes through its own load. The
        // table is then compared along each way out of the window: the area, the saved file, the
        // clipboard's bytes and the clipboard's text.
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
        // The text form cannot be compared by bytes: the table is in Windows-1252 and the
        // clipboard text in UTF-16, so the expected table is converted first.
        QCOMPARE(clipboardText(),
                 QString::fromStdU16String(brisel::table::utf16OfWindows1252(expected.table)));
    }

    void saveWritesTheTableAreaByteForByte_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("before");  // the file's content before the save
        // A default QByteArray is null, which the test takes to mean that no file exists before
        // the save. An empty but non-null value would create an empty file instead.
        QTest::addRow("new file") << QByteArray("a\tb\r\n\xe9\r\n") << QByteArray();
        QTest::addRow("longer file replaced") << QByteArray("short\r\n") << QByteArray(5000, 'x');
        QTest::addRow("empty table, 0 bytes") << QByteArray() << QByteArray("old");
        QTest::addRow("typed last line, no break") << QByteArray("row\r\ntyped") << QByteArray();
    }

    void saveWritesTheTableAreaByteForByte() {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, before);
        run("load");
        run("create");
        m_form->M_Table->Lines->setText(table.toStdString());
        const QString target = path("saved");  // no extension: none is added
        // The rows share one folder and one target name, so the file of the row before has to go
        // first.
        QFile::remove(target);
        if (!before.isNull()) QVERIFY(writeFile(target, before));
        MessageBoxWatcher errors;
        m_window.save(target);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(readFile(target), table);
        QVERIFY(!QFile::exists(target + ".brs"));
        // Matches by prefix, so a second file under a longer name, such as a backup or a temporary
        // copy, would show up here.
        QCOMPARE(QDir(m_window.folder()).entryList({"saved*"}, QDir::Files), QStringList{"saved"});
    }

    // Saves twice in the same window: the second dialog must offer "*.brs" again and not the name
    // first.brs that was just used.
    void saveDialogOffersThePatternEveryTime() {
        run("load");
        run("create");
        for (const char* name : {"first.brs", "second.brs"}) {
            QString offered;
            brisel::dialogs::typeIntoFileDialog(path(name), &offered);
            m_window.click(m_form->B_SaveTable);
            QCOMPARE(offered, QStringLiteral("*.brs"));
        }
        QCOMPARE(readFile(path("first.brs")), bytesOf(m_form->M_Table));
        QCOMPARE(readFile(path("second.brs")), bytesOf(m_form->M_Table));
    }

    void cancelledSaveWritesNothing() {
        run("load");
        run("create");
        const QStringList before = QDir(m_window.folder()).entryList(QDir::Files);
        MessageBoxWatcher errors;
        m_window.cancelSave();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(QDir(m_window.folder()).entryList(QDir::Files), before);
    }

    void failedSaveShowsOneMessageAndKeepsTheOldFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("readOnly");
        // listing.txt is a regular file, so a path that goes on below it cannot be resolved, and
        // the system reports "Not a directory".
        QTest::addRow("path through a file") << "listing.txt/table.brs"
                                             << "Cannot create file %1: Not a directory." << false;
        QTest::addRow("file without write permission")
            << "locked.brs"
            << "Cannot create file %1: Permission denied." << true;
        // /dev/full can be opened, but each write to it fails as on a full disk. The error thus
        // comes from the writing step, whose message names no file.
        QTest::addRow("full device") << "/dev/full"
                                     << "Stream write error." << false;
    }

    void failedSaveShowsOneMessageAndKeepsTheOldFile() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(bool, readOnly);
        // Names relative to the test folder get their full path here; the device is already
        // absolute and stays as it is.
        if (!target.startsWith('/')) target = path(target);
        if (readOnly) {
            QVERIFY(writeFile(target, "precious"));
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        run("load");
        run("create");
        const QByteArray table = bytesOf(m_form->M_Table);
        MessageBoxWatcher errors;
        m_window.save(target);
        QCOMPARE(errors.count(), 1);
        // The write error has no %1, and calling arg on a text without a place marker would print
        // a Qt warning.
        QCOMPARE(errors.text, message.contains("%1") ? message.arg(target) : message);
        QCOMPARE(errors.title, QStringLiteral("Brisel"));
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(steps(), QStringLiteral("-EE"));
        if (readOnly) {
            QCOMPARE(readFile(target), QByteArray("precious"));
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    void saveThatFailsWhileWritingKeepsTheOldFile() {
        // A file size limit makes the write fail for every user, root included.
        run("load");
        run("create");
        const QString target = path("kept.brs");
        QVERIFY(writeFile(target, "old content"));
        // By default, SIGXFSZ ends the process when a write goes past the size limit. With the
        // signal ignored, the write returns an error that the window can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit small = oldLimit;
        // The soft limit alone is lowered, to 16 bytes, which is less than the table needs. The
        // hard limit stays, so the process may raise the soft one again without special rights.
        small.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        MessageBoxWatcher errors;
        m_window.save(target);
        // The limit covers every file this process writes, so it is lifted straight after the save
        // and before the comparisons: a failed QCOMPARE returns from the function and would leave
        // the limit in force for later tests.
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.text, QStringLiteral("Stream write error."));
        QCOMPARE(readFile(target), QByteArray("old content"));
        // No temporary file is left behind.
        QCOMPARE(QDir(m_window.folder()).entryList({"kept*", ".*"}, QDir::Files | QDir::Hidden),
                 QStringList{"kept.brs"});
    }

    void copyPutsTheTableBytesOnTheClipboard() {
        run("load");
        run("create");
        // Adds bytes above 127 as a last line, where 80 is a case in which Windows-1252 differs
        // from Latin-1: it is the euro sign. The text check below expects that sign, e9 and ff as
        // letters, and the line break that add appends.
        m_form->M_Table->Lines->add("\x80\xe9\xff");
        const QByteArray table = bytesOf(m_form->M_Table);
        m_window.focus(m_form->M_CapOut);
        m_window.click(m_form->B_CopyClip);
        QCOMPARE(clipboardBytes(), table);
        QVERIFY(clipboardText().endsWith(QString::fromUtf8("\xe2\x82\xac\xc3\xa9\xc3\xbf\r\n")));
        QCOMPARE(bytesOf(m_form->M_Table), table);
        // Copying leaves the whole table selected. The sizes can be compared because one byte of
        // the table is one character of the selection.
        QCOMPARE(of(m_form->M_Table)->selectedText().size(), table.size());
        // The mouse click moves the focus to the button, as on the platform; the table area
        // does not take it.
        QVERIFY(QApplication::focusWidget() != of(m_form->M_Table));
        // The same bytes come back through "Paste from Cipboard".
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), table);
    }

    // Enter and Return click the focused button, as Space does; a key held down clicks once.
    void enterClicksTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("repeats");  // presses that a key held down repeats
        QTest::addColumn<int>("clicks");
        QTest::addRow("Return on Paste from Cipboard")
            << "B_Paste" << int(Qt::Key_Return) << 0 << 0 << 1;
        QTest::addRow("Enter of the keypad on Paste from Cipboard")
            << "B_Paste" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0 << 1;
        QTest::addRow("Space on Paste from Cipboard")
            << "B_Paste" << int(Qt::Key_Space) << 0 << 0 << 1;
        QTest::addRow("Return held down clicks once")
            << "B_Paste" << int(Qt::Key_Return) << 0 << 3 << 1;
        QTest::addRow("Return on Create Table") << "B_Create" << int(Qt::Key_Return) << 0 << 0 << 1;
        QTest::addRow("Ctrl+Return clicks nothing")
            << "B_Paste" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    }

    void enterClicksTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, repeats);
        QFETCH(int, clicks);
        // Fills the clipboard with "pasted" and enables Create Table, which the B_Create row
        // needs. The listing is then overwritten with "typed", so that a further paste can be told
        // from none.
        run("paste");
        m_form->M_CapOut->Lines->setText("typed");
        auto* pressed = m_window.window()->findChild<QPushButton*>(button);
        QVERIFY(pressed && pressed->isEnabled());
        QSignalSpy clicked(pressed, &QPushButton::clicked);
        m_window.focus(pressed);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        // The events are built by hand because the held-key row needs presses flagged as
        // auto-repeat, which is the last argument of the event in the loop below.
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(pressed, &press);
        for (int repeat = 0; repeat < repeats; ++repeat) {
            QKeyEvent held(QEvent::KeyPress, key, mods, QString(), true);
            QApplication::sendEvent(pressed, &held);
        }
        // Needed for the Space row above all: a Qt button clicks on the release of Space, not on
        // its press.
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(pressed, &release);
        QCOMPARE(clicked.count(), clicks);
        // The click ran the button's command.
        if (button == "B_Paste") {
            QCOMPARE(bytesOf(m_form->M_CapOut), clicks ? QByteArray("pasted\r\n") : "typed");
        } else {
            QCOMPARE(steps(), QStringLiteral("-EE"));
        }
    }

    // "Table of Estimates" and "Log File" are black whatever colour the desktop's theme gives
    // text, at start and when the theme changes; "Capture Output" takes the theme's colour.
    void twoLabelsAreBlackWhateverTheTheme_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("followsTheme");
        QTest::addRow("Capture Output") << "Label1" << true;
        QTest::addRow("Table of Estimates") << "Label2" << false;
        QTest::addRow("Log File") << "Label3" << false;
    }

    void twoLabelsAreBlackWhateverTheTheme() {
        QFETCH(QString, label);
        QFETCH(bool, followsTheme);
        // Restores the palette from its destructor, so the application's theme also comes back
        // when a comparison fails and returns early. It is made before the first change and so
        // holds the original.
        struct ThemeBack {
            QPalette original = QApplication::palette();
            ~ThemeBack() { QApplication::setPalette(original); }
        } themeBack;
        // Whether the label's caption as drawn has pixels of the theme's colour, and black ones.
        auto drawn = [&](const QColor& themeText) {
            const QImage image = m_window.window()->findChild<QWidget*>(label)->grab().toImage();
            bool themed = false;
            bool black = false;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // The tolerance of 60 per channel accepts pixels softened by anti-aliasing and
                    // still keeps the colours apart. Green (0, 160, 0) needs a green value above
                    // 100 and black one below 60, so no pixel counts as both.
                    auto near = [&pixel](const QColor& colour) {
                        return qAbs(pixel.red() - colour.red()) < 60 &&
                               qAbs(pixel.green() - colour.green()) < 60 &&
                               qAbs(pixel.blue() - colour.blue()) < 60;
                    };
                    themed = themed || near(themeText);
                    black = black || near(Qt::black);
                }
            }
            return QPair<bool, bool>(themed, black);
        };
        // The first pass opens a new window under a red theme; the second switches the theme to
        // green while that window is open. Different colours keep the second pass from succeeding
        // on what the first one left.
        for (const bool atStart : {true, false}) {
            const QColor themeText = atStart ? QColor(255, 0, 0) : QColor(0, 160, 0);
            QPalette theme = themeBack.original;
            theme.setColor(QPalette::WindowText, themeText);
            // Closed before the palette changes, so that the window opened below is built under
            // the new theme and does not merely adapt to it.
            if (atStart) m_window.closeWindow();
            QApplication::setPalette(theme);
            if (atStart) {
                m_window.openWindow();
                m_form = &m_window.form();
            }
            // A window learns of a new theme through an event of its own.
            QTRY_COMPARE(m_window.window()->palette().color(QPalette::WindowText), themeText);
            // The pair is (theme colour seen, black seen). Label1 must give (true, false), the
            // other two (false, true), so a caption drawn in a mixture of both fails as well.
            QCOMPARE(drawn(themeText), qMakePair(followsTheme, !followsTheme));
        }
    }

    void typingInTheListingChangesNoButton() {
        run("load");
        run("create");
        m_window.focus(m_form->M_CapOut);
        QTest::keyClicks(of(m_form->M_CapOut), "xy");
        // Return must insert CR LF, the line end a loaded listing has. Create Table stays disabled
        // after the edit, since typing does not count as a new listing.
        QTest::keyClick(of(m_form->M_CapOut), Qt::Key_Return);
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
        // The fixture's window is replaced by one made through createForm, because the test is
        // about the application's main form, whose closing has to end run().
        m_window.closeWindow();
        TForm1* main = nullptr;
        m_window.application().createForm(main);
        QVERIFY(m_window.application().mainForm() == main);
        // A timer of 0 ms fires once run() has started the event loop, so the clicks happen inside
        // it. The captured locals are still alive then, because run() returns before this function
        // does.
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
        connect(&guard, &QTimer::timeout, this, [&timedOut] {
            timedOut = true;
            QApplication::exit(1);
        });
        // 20 seconds. If the guard fires, it ends the loop itself and sets timedOut, which tells
        // this end from the one the test wants.
        guard.start(20000);
        m_window.application().run();
        QVERIFY(!timedOut);
        // When the loop has ended, the application must have let go of its main form; main is not
        // to be used from here on.
        QVERIFY(m_window.application().mainForm() == nullptr);
    }
};

// Creates the QApplication before the test object and returns the number of failures as the exit
// code. The include below it is needed because a Q_OBJECT class defined in a .cpp file has to see
// its moc code there.
QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
