// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer on its own: the text area's bytes and line list, loading and saving,
// the clipboard, the keyboard, and the application's error display.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "dialog_driver.h"
#include "platform/platform_error.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tbutton.h"
#include "platform/tform.h"
#include "platform/tmemo.h"

using brisel::dialogs::MessageBoxWatcher;
using brisel::qt::of;

namespace {

// Drives the text area, its line list, the button and the application object through their own
// interface, and reaches the Qt widgets beneath with of(). One TApplication and one temporary
// folder serve the whole run, while init() builds a new form with two text areas before each test
// row and cleanup() destroys it. A typical test puts bytes in with setText(), acts through Lines,
// the clipboard or the keyboard, and compares the exact bytes from bytesOf(). The _data functions
// run before init(), so they may use the folder but not the form or its text areas.
QByteArray bytesOf(const TMemo& memo) {
    const std::string_view text = memo.bytes();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the 255 bytes from 1 up; NUL is left out because loading a file ends the text there. The
// counter is an int since an unsigned char would wrap before 256 and the loop would not end.
QByteArray allBytes() {
    QByteArray bytes;
    for (int c = 1; c < 256; ++c) bytes.append(char(c));
    return bytes;
}

// A failed QVERIFY or QCOMPARE returns from this helper only: the test is marked as failed, but
// its caller goes on to the next statement.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs `action` and gives the message of the PlatformError that it throws, or "<none>".
template <class Action>
QString errorOf(Action action) {
    // PlatformError alone is caught; an exception of another type leaves the helper and cannot be
    // mistaken for a message.
    try {
        action();
    } catch (const PlatformError& error) {
        return QString::fromStdString(error.message());
    }
    return QStringLiteral("<none>");
}

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT

private:
    // Declared before the form, so that the form, which is built on it, is destroyed first.
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm> m_form;
    // Nothing here deletes the two areas: they are constructed on the form and set anew by init(),
    // so the pointers are not to be used between cleanup() and the next init().
    TMemo* m_memo = nullptr;
    TMemo* m_other = nullptr;
    // Shared by all tests and removed with its contents at the end of the run, so a file that one
    // test leaves behind is still there for the next.
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }
    // The std::string carries its own length, so NUL bytes within the text reach the area.
    void setText(const QByteArray& bytes) { m_memo->Lines->setText(bytes.toStdString()); }

private Q_SLOTS:
    void initTestCase() {
        m_application = std::make_unique<TApplication>();
        m_application->initialize();
        // The error box in clickErrorsAreShownOnceAndGoNoFurther is expected to bear this title.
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
        // Keyboard focus goes to a widget of the active window only, so the tests that compare
        // QApplication::focusWidget() need the form active before they start.
        QApplication::setActiveWindow(of(m_form.get()));
        QVERIFY(QTest::qWaitForWindowActive(of(m_form.get())));
        // The clipboard outlives the form; without this, a paste could see what an earlier row
        // copied.
        QApplication::clipboard()->clear();
    }

    void cleanup() { m_form.reset(); }

    void lineListCountsAndGets_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("empty") << QByteArray() << QStringList();
        QTest::addRow("one line with break") << QByteArray("a\r\n") << QStringList{"a"};
        // A break ends a line and opens none by itself: two breaks make the two lines "a" and "",
        // and the empty rest after the second is not counted. A rest that holds text is counted,
        // as "b" in the row "no final break".
        QTest::addRow("final empty line uncounted")
            << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
        QTest::addRow("lone break") << QByteArray("\r\n") << QStringList{""};
        QTest::addRow("no final break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::addRow("lone CR and LF break too")
            << QByteArray("a\rb\nc") << QStringList{"a", "b", "c"};
    }

    void lineListCountsAndGets() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        setText(text);
        QCOMPARE(m_memo->Lines->count(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(QString::fromStdString(m_memo->Lines->get(i)), lines[i]);
        // Positions just outside the list, count() and -1, give an empty string and no error, the
        // same answer as for a line that is empty.
        QCOMPARE(m_memo->Lines->get(lines.size()), std::string());
        QCOMPARE(m_memo->Lines->get(-1), std::string());
    }

    void longLinesAreCutWhenRead() {
        setText(QByteArray(5000, 'x') + "\r\nb");
        QCOMPARE(m_memo->Lines->get(0), std::string(4096, 'x'));
        QCOMPARE(m_memo->Lines->get(1), std::string("b"));
    }

    void addPutsTheBreakWhereTheTextNeedsIt_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("after");
        QTest::addRow("to empty") << QByteArray() << QByteArray("a") << QByteArray("a\r\n");
        QTest::addRow("after a break")
            << QByteArray("a\r\n") << QByteArray("b") << QByteArray("a\r\nb\r\n");
        // Where the last line is unfinished the break goes before the new line and none follows
        // it, so "a" and "b" give "a\r\nb". An empty text takes the other way, as if it ended in a
        // break: the line, then its break.
        QTest::addRow("after an unfinished line")
            << QByteArray("a") << QByteArray("b") << QByteArray("a\r\nb");
        QTest::addRow("empty line")
            << QByteArray("a\r\n") << QByteArray("") << QByteArray("a\r\n\r\n");
    }

    void addPutsTheBreakWhereTheTextNeedsIt() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, after);
        setText(before);
        m_memo->Lines->add(line.toStdString());
        QCOMPARE(bytesOf(*m_memo), after);
    }

    void everyByteRoundTrips() {
        // The length 5 is given because the constructor would otherwise stop at the leading NUL
        // and append nothing. The text has 260 bytes, with lone CR, lone LF and a NUL inside, and
        // setting it converts none of them.
        const QByteArray bytes = allBytes() + QByteArray("\0tail", 5);
        setText(bytes);
        QCOMPARE(bytesOf(*m_memo), bytes);
        // Setting the text is no step that Undo takes back.
        of(m_memo)->undo();
        QCOMPARE(bytesOf(*m_memo), bytes);
    }

    void readOnlyAreasTakeTextFromTheProgram() {
        // Read-only holds for the keyboard alone: add() still changes the text, while the typed
        // keys leave it as it was.
        m_memo->setReadOnly(true);
        m_memo->Lines->add("shown");
        QCOMPARE(bytesOf(*m_memo), QByteArray("shown\r\n"));
        m_memo->setFocus();
        QTest::keyClicks(of(m_memo), "typed");
        QCOMPARE(bytesOf(*m_memo), QByteArray("shown\r\n"));
    }

    void loadFromFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::addRow("CR") << QByteArray("a\rb") << QByteArray("a\r\nb");
        QTest::addRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        // The explicit length keeps the NUL and the "b" in the file; without it the file would
        // hold just "a" and the row would show no cut.
        QTest::addRow("NUL cuts") << QByteArray("a\0b", 3) << QByteArray("a");
        // Two bytes of the 255 grow on loading: LF at 0x0A and the lone CR at 0x0D each become CR
        // LF, which makes 257. The second replace names the neighbours 0x0C and 0x0E so that it
        // finds the lone CR and not the one that the first replace has just put before LF.
        QTest::addRow("all bytes but NUL")
            << allBytes() << allBytes().replace("\n", "\r\n").replace("\x0c\r\x0e", "\x0c\r\n\x0e");
    }

    void loadFromFile() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        writeFile(path("in.txt"), file);
        m_memo->Lines->loadFromFile(path("in.txt").toStdString());
        QCOMPARE(bytesOf(*m_memo), text);
    }

    void loadThatFailsLeavesTheText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addRow("missing file")
            << path("missing.txt") << "Cannot open file %1: No such file or directory";
        QTest::addRow("missing folder")
            << path("no/such.txt") << "Cannot open file %1: No such file or directory";
        QTest::addRow("a folder") << m_folder.path() << "Cannot open file %1: Is a directory";
        const QString noText =
            QStringLiteral("The file %1 holds no text before its first NUL byte");
        // The device never ends, so a loader that read to the end before looking for the NUL would
        // never return.
        QTest::addRow("an endless device with no text before its first NUL")
            << "/dev/zero" << noText;
        writeFile(path("nul.txt"), QByteArray("\0listing", 8));
        QTest::addRow("a file that starts with a NUL byte") << path("nul.txt") << noText;
        writeFile(path("sparse.txt"), QByteArray());
        // The resized file reads as zeros, so its first byte is already a NUL. The shift is done
        // in 64 bits because 4 << 30 is 2^32, too large for a 32-bit int.
        QVERIFY(QFile::resize(path("sparse.txt"), qint64{4} << 30));
        QTest::addRow("a sparse file of 4 GiB") << path("sparse.txt") << noText;
    }

    void loadThatFailsLeavesTheText() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        setText("old");
        // The file's name takes the place of %1 in the expected message. The check of the text
        // after it shows that a load must know that it can succeed before it replaces anything.
        QCOMPARE(errorOf([&] { m_memo->Lines->loadFromFile(name.toStdString()); }),
                 message.arg(name));
        QCOMPARE(bytesOf(*m_memo), QByteArray("old"));
    }

    void loadAboveTheCapacityIsRefused() {
        const QString big = path("big.txt");
        {
            // The inner block closes the file, and so flushes it, before the load reads it.
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'x');
            // The test is <=, so the file ends up larger than the capacity even when that is a
            // whole number of blocks: a capacity of 2 MiB would give three blocks of 1 MiB.
            for (std::size_t written = 0; written <= TMemo::capacity; written += block.size())
                QCOMPARE(file.write(block), block.size());
        }
        setText("old");
        QCOMPARE(errorOf([&] { m_memo->Lines->loadFromFile(big.toStdString()); }),
                 QStringLiteral("Text exceeds memo capacity"));
        QCOMPARE(bytesOf(*m_memo), QByteArray("old"));
        QFile::remove(big);
    }

    void saveToFileKeepsTheBytes() {
        // Saving converts no line ends, unlike loading: the lone CR and LF in these bytes go out
        // unchanged, though a load of the same file would turn each into CR LF.
        setText(allBytes());
        m_memo->Lines->saveToFile(path("out").toStdString());
        QFile file(path("out"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), allBytes());
    }

    void saveKeepsTheModeAndFollowsLinks() {
        const QString target = path("linked.brs");
        const QString link = path("link.brs");
        writeFile(target, "old");
        // Mode 0604 differs from the 0644 that a new file gets under the common umask 022, so a
        // save that made a new file in place of the target would show in the comparison below.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        // QFile::link() fails where the name already exists.
        QFile::remove(link);
        QVERIFY(QFile::link(target, link));
        setText("new");
        m_memo->Lines->saveToFile(link.toStdString());
        // A save that renamed a new file over the given path would leave a plain file here and
        // "old" in the target.
        QVERIFY(QFileInfo(link).isSymLink());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        // On Unix, Qt works out the User bits for whoever runs the test, beside the Owner bits of
        // the mode, so they are masked out.
        const auto userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFile::permissions(target) & ~userBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }

    void copyAndPasteKeepEveryByte() {
        setText(allBytes());
        m_memo->selectAll();
        m_memo->copyToClipboard();
        // The bytes travel under a format of their own, apart from the clipboard's text. Pasting
        // into the second, empty area shows that they come from the clipboard and not from what
        // the first still holds.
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
        // The character U+00E9 arrives as the single byte 0xE9, and the LF stays alone: a paste
        // makes no CR LF of it, while Enter types both bytes.
        QTest::addRow("Ctrl+V pastes the bytes")
            << int(Qt::Key_V) << int(Qt::ControlModifier) << QByteArray("\xe9\n") << "memo";
    }

    void editingKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, text);
        QFETCH(QString, focus);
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
        // Taken while the other area has the focus, so the picture has neither a caret nor a
        // selection and can be compared with the later unfocused ones.
        const QImage plain = of(m_memo)->grab().toImage();
        m_memo->selectAll();
        QCOMPARE(of(m_memo)->grab().toImage(), plain);
        m_memo->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), of(m_memo));
        QVERIFY(of(m_memo)->grab().toImage() != plain);
        m_other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), of(m_other));
        QCOMPARE(of(m_memo)->grab().toImage(), plain);
        // The selection is hidden while the focus is elsewhere, not dropped.
        QVERIFY(of(m_memo)->hasSelectedText());
    }

    // Bytes 0x80 to 0x9F show as their Windows-1252 characters, drawn as an editor given that
    // character in the area's font draws it, selected or not; the bytes stay as they are.
    void bytes80To9FShowAsTheirWindows1252Characters_data() {
        QTest::addColumn<QByteArray>("byte");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("selected");
        QTest::addRow("euro sign") << QByteArray("\x80") << QStringLiteral("\u20ac") << false;
        QTest::addRow("low quotation mark")
            << QByteArray("\x82") << QStringLiteral("\u201a") << false;
        QTest::addRow("S with caron") << QByteArray("\x8a") << QStringLiteral("\u0160") << false;
        QTest::addRow("left double quotation mark")
            << QByteArray("\x93") << QStringLiteral("\u201c") << false;
        QTest::addRow("en dash") << QByteArray("\x96") << QStringLiteral("\u2013") << false;
        QTest::addRow("Y with diaeresis")
            << QByteArray("\x9f") << QStringLiteral("\u0178") << false;
        QTest::addRow("euro sign, selected")
            << QByteArray("\x80") << QStringLiteral("\u20ac") << true;
    }

    void bytes80To9FShowAsTheirWindows1252Characters() {
        QFETCH(QByteArray, byte);
        QFETCH(QString, shown);
        QFETCH(bool, selected);
        // An editor that is given the character itself, dressed as the area.
        QsciScintilla reference(of(m_form.get()));
        // Takes the place of the second area, which has the same 300 by 200 size as the first and
        // does not overlap it.
        reference.setGeometry(of(m_other)->geometry());
        // The reference needs UTF-8 to hold characters such as the euro sign, which Latin-1 lacks.
        reference.setUtf8(true);
        reference.setFont(of(m_memo)->font());
        reference.setColor(of(m_memo)->color());
        reference.setPaper(of(m_memo)->paper());
        reference.setMarginWidth(1, 0);
        reference.show();
        const QByteArray text = "a" + byte + "b";
        setText(text);
        reference.setText(QStringLiteral("a") + shown + QStringLiteral("b"));
        // The three letters as each editor draws them, the caret hidden.
        auto drawn = [selected](QsciScintilla* editor) {
            editor->setCaretWidth(0);
            editor->setFocus();
            (void)QTest::qWaitFor([editor] { return editor->hasFocus(); });
            // The length is in bytes and differs between the editors: "a", the euro sign and "b"
            // are 3 bytes in the area but 5 in the UTF-8 reference. Each editor is therefore
            // measured by its own end.
            const long end = editor->length();
            // With both ends at 0 the selection is empty. The focus is taken first because the
            // area shows a selection only while it has the focus.
            editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, selected ? end : 0L);
            const auto x = [editor](long position) {
                return int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                                                 position));
            };
            const int height = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
            // Cuts out one line's height from the start of the text to its end, so the pictures
            // match only if the letters also take the same width.
            return editor->viewport()->grab(QRect(x(0), 0, x(end) - x(0), height)).toImage();
        };
        const QImage expected = drawn(&reference);
        QCOMPARE(drawn(of(m_memo)), expected);
        QCOMPARE(bytesOf(*m_memo), text);
    }

    void messageBoxTextEndsInAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addRow("appended") << "Cannot open file C:\\a.txt"
                                  << "Cannot open file C:\\a.txt.";
        QTest::addRow("full stop kept") << "Done."
                                        << "Done.";
        QTest::addRow("exclamation mark kept") << "Stop!"
                                               << "Stop!";
        QTest::addRow("bracket kept") << "(x)"
                                      << "(x)";
        // The slash is character 47, right after the full stop at 46, while "!" (33) and ")" (41)
        // lie below it; the row holds the border between the endings that are kept and those that
        // get a stop.
        QTest::addRow("slash, after the stop") << "/tmp/"
                                               << "/tmp/.";
        // In UTF-8 the last letter ends in the byte 0xA9, which is negative where char is signed,
        // and must still count as a letter that needs the stop.
        QTest::addRow("letter above 127")
            << QString::fromLatin1("caf\xe9") << QString::fromLatin1("caf\xe9.");
        QTest::addRow("empty") << ""
                               << "";
    }

    void messageBoxTextEndsInAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(TApplication::messageBoxText(message.toStdString())),
                 shown);
    }

    void clickErrorsAreShownOnceAndGoNoFurther_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addRow("platform error") << 0 << "Cannot create file /x/<b>y</b>.";
        QTest::addRow("other error") << 1 << "out of room.";
        QTest::addRow("no error") << 2 << "";
    }

    void clickErrorsAreShownOnceAndGoNoFurther() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        auto* button = new TButton(m_form.get(), "button");
        button->setBounds(400, 0, 100, 40);
        // A child added to a form that is already visible stays hidden until it is shown, and the
        // click needs it visible.
        of(button)->show();
        int runs = 0;
        // The handler holds references to this function's locals, so the button must not be
        // clicked after the function returns.
        button->setOnClick([&](TObject* sender) {
            QCOMPARE(sender, static_cast<TObject*>(button));
            ++runs;
            if (kind == 0) throw PlatformError("Cannot create file /x/<b>y</b>");
            if (kind == 1) throw std::runtime_error("out of room");
        });
        // Set up before the click, since the box opens and is counted while mouseClick() runs.
        MessageBoxWatcher boxes;
        QTest::mouseClick(of(button), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(boxes.count(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty()) {
            QCOMPARE(boxes.title, QStringLiteral("Brisel"));
            // The markup in the path must come through as plain characters, with the full stop
            // added.
            QCOMPARE(boxes.text, shown);
            QCOMPARE(boxes.icon, int(QMessageBox::Critical));
            QCOMPARE(boxes.buttons, int(QMessageBox::Ok));
        }
    }
};

// The generated main() makes the QApplication before the test object, so the form and the
// TApplication are destroyed while it still exists.
QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
