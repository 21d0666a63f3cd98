// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer's text area on its own: its bytes and its line list, long lines, the
// breaks it adds, every byte kept, read-only areas, and bytes 0x80 to 0x9F as they show.
#include <QApplication>
#include <QTest>

#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tmemo.h"
#include "platform_fixture.h"

// Compares what the text area holds, lists and draws with expected bytes, lines and pictures. Most
// tests put bytes in with setText, act on m_memo or its Lines, and read the result back through
// bytesOf, which shows whether a byte was changed on the way. The last test compares pictures
// instead: it draws the same letters in a plain QsciScintilla and in the area. That works only
// while both have the same font, colours and selection state.
class PlatformTextTest : public PlatformFixture {
    Q_OBJECT

private Q_SLOTS:
    void lineListCountsAndGets_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("empty") << QByteArray() << QStringList();
        QTest::addRow("one line with break") << QByteArray("a\r\n") << QStringList{"a"};
        // The second CR LF ends the empty second line and opens no third one, so the count is 2.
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
        // An index outside the list gives an empty string, both at the count itself and at -1.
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
        // When the text does not end in a break, the break goes before the new line and none
        // follows it: "a" and "b" give "a\r\nb". Text that is empty or ends in a break gets the
        // break after the new line.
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
        // The length 5 is given because the literal starts with a NUL, at which a plain conversion
        // from a C string would stop.
        const QByteArray bytes = allBytes() + QByteArray("\0tail", 5);
        setText(bytes);
        QCOMPARE(bytesOf(*m_memo), bytes);
        // Setting the text is no step that Undo takes back.
        of(m_memo)->undo();
        QCOMPARE(bytesOf(*m_memo), bytes);
    }

    void readOnlyAreasTakeTextFromTheProgram() {
        // Read-only holds back the keyboard alone: Lines->add still changes the text, and the keys
        // typed afterwards do not.
        m_memo->setReadOnly(true);
        m_memo->Lines->add("shown");
        QCOMPARE(bytesOf(*m_memo), QByteArray("shown\r\n"));
        m_memo->setFocus();
        QTest::keyClicks(of(m_memo), "typed");
        QCOMPARE(bytesOf(*m_memo), QByteArray("shown\r\n"));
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
        reference.setGeometry(of(m_other)->geometry());
        // UTF-8 lets the reference hold a character such as U+20AC, which takes three bytes there.
        // "a", the euro sign and "b" are then 5 bytes long, against 3 in the text given to the
        // area, so drawn must ask each editor for its own length.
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
            // The area shows its selection only with the focus, so a picture taken earlier could
            // miss it.
            editor->setFocus();
            (void)QTest::qWaitFor([editor] { return editor->hasFocus(); });
            const long end = editor->length();
            // Without a selection both ends are 0, which puts the caret at the start.
            editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, selected ? end : 0L);
            const auto x = [editor](long position) {
                return int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                                                 position));
            };
            const int height = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
            // The picture covers one line's height, from the start of the first letter to the end
            // of the last, so what lies beside or below the text plays no part.
            return editor->viewport()->grab(QRect(x(0), 0, x(end) - x(0), height)).toImage();
        };
        const QImage expected = drawn(&reference);
        QCOMPARE(drawn(of(m_memo)), expected);
        QCOMPARE(bytesOf(*m_memo), text);
    }
};

QTEST_MAIN(PlatformTextTest)
#include "tst_platform_text.moc"
