// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt main window's looks, places, keys and focus: the controls at the design's places,
// Create Table's caption, the notes and hints, the Tab order, Enter on the focused button and
// the two black labels whatever the theme.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "briselmain.h"
#include "form1_fixture.h"
#include "platform/qt/qt_widgets.h"
#include "window_fixture.h"
#include "window_probe.h"

using namespace brisel::probe;
using brisel::qt::of;

// Checks what the user sees and reaches by keyboard, reading the widgets behind the form's
// controls: geometry, fonts, colours, hints, focus and drawn pixels. Controls are found by object
// name, so the names in the data rows must match those the window gives its widgets. Commands run
// first where a test needs certain buttons enabled, because disabled ones take neither focus nor
// clicks. The theme test changes the palette of the whole application and reopens the window, so
// it restores the palette at its end and renews m_form.
class Form1LooksTest : public Form1Fixture {
    Q_OBJECT

private Q_SLOTS:
    void startsWithEmptyAreasAndOnlyLoadPasteExitEnabled() {
        QCOMPARE(m_window.window()->windowTitle(), QStringLiteral("Brisel (Vers. 1.1)"));
        for (TMemo* area : {m_form->M_CapOut, m_form->M_Table, m_form->M_Log})
            QCOMPARE(bytesOf(area), QByteArray());
        QCOMPARE(steps(), QStringLiteral("---"));
        QVERIFY(m_form->B_LoadFile->enabled());
        QVERIFY(m_form->B_Paste->enabled());
        QVERIFY(m_form->Button1->enabled());
        // The spaces before the breaks are part of the text, and the last line has no break; the
        // comparison is byte for byte.
        QCOMPARE(bytesOf(m_form->Memo2),
                 QByteArray("1. Load or paste capture \r\noutput file \r\n2. Click Create Table "
                            "\r\n3. Save or copy table to \r\nclipboard to view in Excel or "
                            "\r\nanother programm"));
        // Of the six lines, the first and the fourth are compared by content.
        QCOMPARE(m_form->Memo1->Lines->count(), 6);
        QCOMPARE(m_form->Memo1->Lines->get(0), std::string("Brisel"));
        QCOMPARE(m_form->Memo1->Lines->get(3), std::string("Contact:"));
    }

    void controlsSitAtTheirDesignPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("design");  // pixels at 120 ppi
        QTest::addColumn<QString>("caption");
        // Areas have no caption. The null string fills the column and is not compared, since the
        // test reads captions of buttons and labels alone.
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
        // The design is drawn at 120 ppi and the window is laid out at 96, hence the factor 0.8.
        // For B_LoadFile, x 604 gives 483.2, rounded to 483, y 362 gives 289.6, rounded to 290,
        // and the size 120 by 40 becomes 96 by 32.
        auto at96 = [](int pixels) { return qRound(pixels * 0.8); };
        const QRect expected(at96(design.x()), at96(design.y()), at96(design.width()),
                             at96(design.height()));
        // Growing the window moves and resizes nothing.
        for (const QSize size : {window->size(), QSize(1400, 1000)}) {
            window->resize(size);
            QCOMPARE(control->pos(), expected.topLeft());
            // A design width of 0 marks a label, whose size is left to its caption.
            if (design.width() > 0) QCOMPARE(control->size(), expected.size());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), caption);
            // A label narrower than its size hint would cut off its caption.
            QVERIFY(label->width() >= label->sizeHint().width());
            // The step numbers "1", "2" and "3" are the captions of one character, and they alone
            // are bold.
            QCOMPARE(label->font().bold(), caption.size() == 1);
        }
    }

    void createTableLooksAsDesigned() {
        const QFont font = of(m_form->B_Create)->font();
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QCOMPARE(font.pointSizeF(), 10.8);
        // The colour group is named because the button starts disabled, and a lookup without a
        // group would give the colour for that state.
        QCOMPARE(of(m_form->B_Create)->palette().color(QPalette::Active, QPalette::ButtonText),
                 QColor(Qt::red));
        QCOMPARE(of(m_form->M_CapOut)->font().family(), QStringLiteral("Courier New"));
        QVERIFY(of(m_form->Memo1)->isReadOnly());
        QVERIFY(of(m_form->Memo2)->isReadOnly());
        QVERIFY(!of(m_form->M_CapOut)->isReadOnly());
        // color() is the colour of the text, not of the paper behind it.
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
        // The bottom of the text is the top of the line that holds the last position plus the
        // height of one line, in pixels from the top of the view. The 0UL arguments pick one
        // overload of SendScintilla; a plain 0 could also be taken for a null pointer.
        const long bottom =
            area->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, end) +
            area->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
        QVERIFY2(bottom <= area->viewport()->height(),
                 qPrintable(QStringLiteral("last line ends at %1 of %2")
                                .arg(bottom)
                                .arg(area->viewport()->height())));
        // Positions are measured in the scrolled view, so the check above means something only
        // while the first line is at the top. In a scrolled area the last line would fit although
        // the first is hidden.
        QCOMPARE(area->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0L);
    }

    void onlyTheListingAreaAndCreateTableHaveHints() {
        QStringList hinted;
        // The search covers every widget under the window, so a hint added to another control
        // fails the test as well.
        for (QWidget* widget : m_window.window()->findChildren<QWidget*>())
            if (!widget->toolTip().isEmpty())
                hinted << widget->objectName() + ": " + widget->toolTip();
        // findChildren() follows the widget tree, not the alphabet; sorting makes the result
        // independent of the order in which controls are created.
        hinted.sort();
        QCOMPARE(hinted, QStringList({"B_Create: Create table of estimates",
                                      "M_CapOut: Load or Paste Capture output file in here"}));
    }

    void tabVisitsTheControlsInOrder_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("visited");
        // The first name is where the focus starts and the last is the same control, which shows
        // that the order closes into a ring.
        QTest::addRow("at start, step buttons passed over")
            << QStringList()
            << QStringList{"M_CapOut", "M_Table", "B_LoadFile", "M_Log",   "B_Paste",
                           "Memo1",    "Button1", "Memo2",      "M_CapOut"};
        // B_SaveTable, B_Results and B_CopyClip join the ring here. B_Create stays out, because
        // building the table has disabled it.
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
        // The starting control is already in the list, so nine names take eight presses of Tab.
        for (int step = 1; step < visited.size(); ++step) {
            // The key goes to whichever widget has the focus by now, not to a fixed one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, visited);
        // Tab moved the focus; it typed nothing.
        QVERIFY(!bytesOf(m_form->M_CapOut).contains('\t'));
        QVERIFY(!bytesOf(m_form->M_Log).contains('\t'));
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
        // Three repeats follow the first press, four press events in all, and still one click is
        // expected.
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
        // Pasting puts "pasted" on the clipboard and enables Create Table. The listing is then
        // overwritten, so that a second paste can be seen.
        run("paste");
        m_form->M_CapOut->Lines->setText("typed");
        auto* pressed = m_window.window()->findChild<QPushButton*>(button);
        QVERIFY(pressed && pressed->isEnabled());
        // The spy is attached before the keys are sent, since it counts only the signals emitted
        // after that.
        QSignalSpy clicked(pressed, &QPushButton::clicked);
        m_window.focus(pressed);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(pressed, &press);
        for (int repeat = 0; repeat < repeats; ++repeat) {
            // The last argument marks the event as an automatic repeat. The events are built by
            // hand because QTest::keyClick() sends a plain press and release.
            QKeyEvent held(QEvent::KeyPress, key, mods, QString(), true);
            QApplication::sendEvent(pressed, &held);
        }
        // Qt clicks a button on the release of Space, so the count is read after the release.
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(pressed, &release);
        QCOMPARE(clicked.count(), clicks);
        // The click ran the button's command.
        if (button == "B_Paste") {
            // "typed" was set without a break, so a listing the key left alone reads back without
            // one, while pasted text ends with CR LF.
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
        // A failed comparison returns from the slot at once. The destructor still puts the palette
        // back, so later tests do not run in the test colours.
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
                    // Smoothed edges blend the text with the background, so a pixel matches when
                    // each channel is within 60. Red 255 and green 160 lie more than twice that
                    // from black, so no pixel can match both black and the theme's colour.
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
        // The first pass opens a window under a red theme; the second turns the theme green while
        // that window is open. Two colours keep the second pass from succeeding on what the first
        // one drew.
        for (const bool atStart : {true, false}) {
            const QColor themeText = atStart ? QColor(255, 0, 0) : QColor(0, 160, 0);
            QPalette theme = themeBack.original;
            theme.setColor(QPalette::WindowText, themeText);
            if (atStart) m_window.closeWindow();
            QApplication::setPalette(theme);
            if (atStart) {
                m_window.openWindow();
                // The old form went with its window, so m_form must point to the new one before
                // anything uses it.
                m_form = &m_window.form();
            }
            // A window learns of a new theme through an event of its own.
            QTRY_COMPARE(m_window.window()->palette().color(QPalette::WindowText), themeText);
            // "Capture Output" must give themed but not black pixels, the other two labels the
            // reverse.
            QCOMPARE(drawn(themeText), qMakePair(followsTheme, !followsTheme));
        }
    }
};

QTEST_MAIN(Form1LooksTest)
#include "tst_form1_looks.moc"
