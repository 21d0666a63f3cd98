// SPDX-License-Identifier: GPL-3.0-or-later
// The text areas' capacity against everything the user can do to pass it: Paste from Cipboard,
// Ctrl+V, Shift+Insert and the context menu; typing, Enter, dropping text and duplicating a
// line; and Create Table, whose table or log may grow past it. The areas here take 1000 bytes,
// so that every case is quick; the full capacity is shown by tst_bad_input_listings.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <memory>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "table/line_list.h"
#include "table/scan.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;
using brisel::qt::of;

namespace {

constexpr std::size_t testCapacity = 1000;
const QString tooLarge = QStringLiteral("Text exceeds memo capacity.");

// `count` bytes of lines of "x"; each line is 50 bytes with its CR LF.
QByteArray filler(qsizetype count) {
    QByteArray text;
    while (text.size() < count)
        text += text.size() % 50 == 48 ? QByteArray("\r\n") : QByteArray("x");
    text.truncate(count);
    return text;
}

// Listing lines that each start a model-selection section: the table grows about fifteen bytes
// for each byte of them.
QByteArray markerLines(int count) {
    QByteArray text;
    for (int line = 0; line < count; ++line) text += "Model selection criteria.\r\n";
    return text;
}

// Runs the "Paste" entry of the area's context menu, opened from the keyboard.
void pasteThroughContextMenu(TMemo* memo) {
    QsciScintilla* area = of(memo);
    bool found = false;
    // The menu may show in a loop of its own or return at once; either way it is used once.
    auto useMenu = [&found] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || found) return;
        for (QAction* action : menu->actions()) {
            if (action->text().remove('&') != QLatin1String("Paste")) continue;
            found = true;
            menu->hide();
            action->trigger();
            return;
        }
    };
    QTimer::singleShot(0, area, useMenu);
    const QPoint middle = area->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, middle, area->mapToGlobal(middle));
    QApplication::sendEvent(area, &event);
    useMenu();
    QVERIFY(found);
}

// Selects the last `count` bytes of the area's text, the caret at its end.
void selectAtEnd(TMemo* memo, int count) {
    const auto end = static_cast<long>(memo->Lines->text().size());
    of(memo)->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(end - count),
                            end);
}

// Drags `text` from another program onto the area and drops it there.
void dropText(TMemo* memo, const QString& text) {
    QsciScintilla* area = of(memo);
    QMimeData data;
    data.setText(text);
    const QPoint middle = area->viewport()->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &move);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
}

}  // namespace

class CapacityTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_window;
    TForm1* m_form = nullptr;

    // A table built and then edited, so that a command that fails can be seen to keep it.
    void buildTable() {
        WindowFixture::setClipboardText("Model selection criteria.\r\n");
        m_window.click(m_form->B_Paste);
        m_window.create();
        m_form->M_Table->Lines->add("kept table");
        m_form->M_Log->Lines->add("kept log");
        QCOMPARE(m_window.steps(), QStringLiteral("-EE"));
    }

private Q_SLOTS:
    void initTestCase() { m_window.startApplication(); }

    void init() {
        m_window.openWindow();
        m_form = &m_window.form();
        TMemo::capacity = testCapacity;
    }

    void cleanup() {
        TMemo::capacity = TMemo::defaultCapacity;
        m_window.closeWindow();
    }

    void pasteKeepsToTheCapacity_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("before");     // the listing area's text
        QTest::addColumn<int>("selected");          // bytes selected at its end
        QTest::addColumn<QByteArray>("clipboard");  // another program's UTF-8 text
        QTest::addColumn<QByteArray>("pasted");     // its bytes in the area
        QTest::addColumn<bool>("refused");
        const QByteArray old = "old listing\r\n";
        QTest::addRow("the button, one byte over")
            << "button" << old << 0 << filler(1001) << filler(1001) << true;
        QTest::addRow("the button, exactly the capacity")
            << "button" << old << 0 << filler(1000) << filler(1000) << false;
        QTest::addRow("the button, counted in Windows-1252 bytes, not UTF-8")
            << "button" << old << 0 << QByteArray(1000, 'x').replace("x", "\xe2\x82\xac")
            << QByteArray(1000, '\x80') << false;
        QTest::addRow("Ctrl+V, one byte over the text already there")
            << "Ctrl+V" << filler(900) << 0 << filler(101) << filler(101) << true;
        QTest::addRow("Ctrl+V, up to the capacity")
            << "Ctrl+V" << filler(900) << 0 << filler(100) << filler(100) << false;
        QTest::addRow("Ctrl+V, room made by the selection it replaces")
            << "Ctrl+V" << filler(1000) << 10 << filler(10) << filler(10) << false;
        QTest::addRow("Ctrl+V, one byte more than the selection makes room for")
            << "Ctrl+V" << filler(1000) << 10 << filler(11) << filler(11) << true;
        QTest::addRow("Shift+Insert, one byte over")
            << "Shift+Insert" << filler(900) << 0 << filler(101) << filler(101) << true;
        QTest::addRow("the context menu, one byte over")
            << "menu" << filler(900) << 0 << filler(101) << filler(101) << true;
        QTest::addRow("the context menu, up to the capacity")
            << "menu" << filler(900) << 0 << filler(100) << filler(100) << false;
    }

    void pasteKeepsToTheCapacity() {
        QFETCH(QString, way);
        QFETCH(QByteArray, before);
        QFETCH(int, selected);
        QFETCH(QByteArray, clipboard);
        QFETCH(QByteArray, pasted);
        QFETCH(bool, refused);
        buildTable();
        TMemo* listing = m_form->M_CapOut;
        listing->Lines->setText(before.toStdString());
        const QByteArray table = bytesOf(m_form->M_Table);
        const QByteArray log = bytesOf(m_form->M_Log);
        WindowFixture::setClipboardText(clipboard);
        MessageBoxWatcher boxes;
        if (way == "button") {
            m_window.click(m_form->B_Paste);
        } else {
            m_window.focus(listing);
            selectAtEnd(listing, selected);
            if (way == "Ctrl+V") QTest::keyClick(of(listing), Qt::Key_V, Qt::ControlModifier);
            if (way == "Shift+Insert")
                QTest::keyClick(of(listing), Qt::Key_Insert, Qt::ShiftModifier);
            if (way == "menu") pasteThroughContextMenu(listing);
        }
        QCOMPARE(boxes.count(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(boxes.text, tooLarge);
            QCOMPARE(boxes.title, QStringLiteral("Brisel"));
        }
        if (way == "button") {
            // The button empties the listing area first, as a load does; a refused paste stops
            // there, and the table, the log and the buttons stay.
            QCOMPARE(bytesOf(listing), refused ? QByteArray() : pasted);
            QCOMPARE(bytesOf(m_form->M_Table), refused ? table : QByteArray());
            QCOMPARE(bytesOf(m_form->M_Log), refused ? log : QByteArray());
            QCOMPARE(m_window.steps(), refused ? QStringLiteral("-EE") : QStringLiteral("EEE"));
        } else {
            // The text goes in at the caret, which the context menu moves to where it opened.
            const QByteArray kept = before.left(before.size() - selected);
            const auto at = of(listing)->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) -
                            long(pasted.size());
            const QByteArray after = kept.left(at) + pasted + kept.mid(at);
            QCOMPARE(bytesOf(listing), refused ? before : after);
            QCOMPARE(m_window.steps(), QStringLiteral("-EE"));
        }
        QVERIFY(listing->Lines->text().size() <= testCapacity);
    }

    // Keys and drops in an area near its capacity: what would take it past is refused, quietly
    // (a key is refused as on any full text field); the rest goes in.
    void editingKeepsToTheCapacity_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("selected");      // bytes selected at the end of the text
        QTest::addColumn<QByteArray>("added");  // what the edit puts in, when it goes in
        QTest::addColumn<bool>("refused");
        const QByteArray full = filler(1000);
        const QByteArray line = QByteArray(600, 'l');
        QTest::addRow("a letter at the capacity") << "x" << full << 0 << QByteArray("x") << true;
        QTest::addRow("a letter one byte under it")
            << "x" << filler(999) << 0 << QByteArray("x") << false;
        QTest::addRow("a letter over a selection at the capacity")
            << "x" << full << 3 << QByteArray("x") << false;
        QTest::addRow("Enter one byte under it: CR LF would pass")
            << "Enter" << filler(999) << 0 << QByteArray("\r\n") << true;
        QTest::addRow("Enter two bytes under it")
            << "Enter" << filler(998) << 0 << QByteArray("\r\n") << false;
        QTest::addRow("a text dropped from another program, one byte over")
            << "drop" << filler(989) << 0 << QByteArray("dropped text") << true;
        QTest::addRow("a text dropped from another program, up to the capacity")
            << "drop" << filler(988) << 0 << QByteArray("dropped text") << false;
        QTest::addRow("Ctrl+D duplicating a line past the capacity")
            << "Ctrl+D" << line << 0 << "\r\n" + line << true;
        QTest::addRow("Ctrl+D duplicating a line within it")
            << "Ctrl+D" << line.left(400) << 0 << "\r\n" + line.left(400) << false;
    }

    void editingKeepsToTheCapacity() {
        QFETCH(QString, edit);
        QFETCH(QByteArray, before);
        QFETCH(int, selected);
        QFETCH(QByteArray, added);
        QFETCH(bool, refused);
        TMemo* area = m_form->M_Table;
        area->Lines->setText(before.toStdString());
        m_window.focus(area);
        selectAtEnd(area, selected);
        MessageBoxWatcher boxes;
        if (edit == "x") QTest::keyClicks(of(area), "x");
        if (edit == "Enter") QTest::keyClick(of(area), Qt::Key_Return);
        if (edit == "Ctrl+D") QTest::keyClick(of(area), Qt::Key_D, Qt::ControlModifier);
        if (edit == "drop") dropText(area, QString::fromLatin1(added));
        const QByteArray after = bytesOf(area);
        if (refused) {
            QCOMPARE(after, before);
        } else {
            QCOMPARE(after.size(), before.size() - selected + added.size());
            QVERIFY(after.contains(added));
        }
        QCOMPARE(boxes.count(), 0);
        // The area goes on taking what fits: a byte made free takes a letter, and no more.
        QTest::keyClick(of(area), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(of(area), Qt::Key_Backspace);
        QTest::keyClicks(of(area), "yz");
        const qsizetype freed = after.endsWith("\r\n") ? 2 : 1;
        QCOMPARE(bytesOf(area).size(),
                 std::min<qsizetype>(after.size() - freed + 2, qsizetype(testCapacity)));
    }

    // Create Table builds the table and the log apart from their areas and stops as soon as
    // one of them would pass the capacity: the areas and the buttons stay as they were.
    void createTableKeepsToTheCapacity_data() {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<int>("tableRoom");  // bytes of capacity the table may use; -1: all
        QTest::addColumn<int>("logRoom");    // bytes of capacity the log may use; -1: all
        QTest::addColumn<bool>("refused");
        const QByteArray oneSection = markerLines(1);
        // The grown table for a table area holding text already; the log grows alike.
        const int tableGrowth = [&] {
            brisel::table::TextLineList table{std::string("t\r\n")};
            brisel::table::TextLineList log{std::string("l\r\n")};
            brisel::table::scan(oneSection.toStdString(), table, log);
            return int(table.text().size()) - 3;
        }();
        const int logGrowth = int(QByteArray("Model selection found\r\n").size());
        QTest::addRow("a table many times the capacity") << markerLines(30) << -1 << -1 << true;
        QTest::addRow("a table that just fits") << oneSection << tableGrowth << -1 << false;
        QTest::addRow("a table one byte over") << oneSection << tableGrowth - 1 << -1 << true;
        QTest::addRow("a log that just fits") << oneSection << -1 << logGrowth << false;
        QTest::addRow("a log one byte over, the table fitting")
            << oneSection << -1 << logGrowth - 1 << true;
    }

    void createTableKeepsToTheCapacity() {
        QFETCH(QByteArray, listing);
        QFETCH(int, tableRoom);
        QFETCH(int, logRoom);
        QFETCH(bool, refused);
        WindowFixture::setClipboardText(listing);
        m_window.click(m_form->B_Paste);
        QCOMPARE(bytesOf(m_form->M_CapOut), listing);
        // What the user typed into the table and log areas before Create Table, leaving the
        // given room.
        auto typed = [](int room) {
            return room < 0 ? QByteArray("typed\r\n")
                            : filler(int(testCapacity) - room - 2) + "\r\n";
        };
        m_form->M_Table->Lines->setText(typed(tableRoom).toStdString());
        m_form->M_Log->Lines->setText(typed(logRoom).toStdString());
        const QByteArray table = bytesOf(m_form->M_Table);
        const QByteArray log = bytesOf(m_form->M_Log);
        MessageBoxWatcher boxes;
        m_window.create();
        QCOMPARE(boxes.count(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(boxes.text, tooLarge);
            QCOMPARE(bytesOf(m_form->M_Table), table);
            QCOMPARE(bytesOf(m_form->M_Log), log);
            QCOMPARE(m_window.steps(), QStringLiteral("E--"));
        } else {
            QCOMPARE(std::size_t(bytesOf(tableRoom < 0 ? m_form->M_Log : m_form->M_Table).size()),
                     testCapacity);
            QCOMPARE(m_window.steps(), QStringLiteral("-EE"));
        }
        QCOMPARE(bytesOf(m_form->M_CapOut), listing);
    }
};

QTEST_MAIN(CapacityTest)
#include "tst_capacity.moc"
