// SPDX-License-Identifier: GPL-3.0-or-later
// The results window reached from the main window and left with it: the "Chart and Export"
// button, its place and font, when it is enabled, the Tab key into the results window and
// through its buttons, and the results window closing with the main window.
#include <QApplication>
#include <QClipboard>
#include <QTableView>
#include <QTest>

#include "results_window_fixture.h"

class ResultsButtonTest : public ResultsWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void buttonSitsBetweenSaveTableAndExitInTheSaveTableFont() {
        QPushButton* chart = of(m_form->B_Results);
        QCOMPARE(chart->text(), QStringLiteral("Chart and Export"));
        // 604, 568, 120 x 65 at 120 ppi, on a 96 ppi layout.
        for (const QSize size : {of(m_form.get())->size(), QSize(1400, 1000)}) {
            of(m_form.get())->resize(size);
            QCOMPARE(chart->geometry(), QRect(483, 454, 96, 52));
        }
        QCOMPARE(chart->font(), of(m_form->B_SaveTable)->font());
        QCOMPARE(chart->palette().color(QPalette::Active, QPalette::ButtonText),
                 of(m_form->B_SaveTable)->palette().color(QPalette::Active, QPalette::ButtonText));
        QVERIFY(chart->toolTip().isEmpty());
        QVERIFY(chart->geometry().top() > of(m_form->B_SaveTable)->geometry().bottom());
        QVERIFY(chart->geometry().bottom() < of(m_form->Button1)->geometry().top());
        // The caption fits on the button.
        QVERIFY(chart->fontMetrics().horizontalAdvance(chart->text()) < chart->width() - 8);
    }

    void buttonIsEnabledExactlyWhenSaveTableIs_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("at start") << QStringList{} << false;
        QTest::addRow("load") << QStringList{"load"} << false;
        QTest::addRow("paste") << QStringList{"paste"} << false;
        QTest::addRow("load, create") << QStringList{"load", "create"} << true;
        QTest::addRow("create, save") << QStringList{"load", "create", "save"} << true;
        QTest::addRow("create, copy") << QStringList{"load", "create", "copy"} << true;
        QTest::addRow("create, load") << QStringList{"load", "create", "load"} << false;
        QTest::addRow("create, cancelled load") << QStringList{"load", "create", "cancel"} << true;
        // A paste empties the table but leaves "Save Table" as it was.
        QTest::addRow("create, paste") << QStringList{"load", "create", "paste"} << true;
        QTest::addRow("paste, create") << QStringList{"paste", "create"} << true;
    }

    void buttonIsEnabledExactlyWhenSaveTableIs() {
        QFETCH(QStringList, commands);
        QFETCH(bool, enabled);
        for (const QString& command : commands) run(command);
        QCOMPARE(m_form->B_Results->enabled(), enabled);
        QCOMPARE(m_form->B_Results->enabled(), m_form->B_SaveTable->enabled());
    }

    void tabGoesFromSaveTableToTheButtonAndOnToTheLogArea() {
        run("load");
        run("create");
        // A closed dialog may leave no window active; the user clicks back into the window.
        QApplication::setActiveWindow(of(m_form.get()));
        QVERIFY(QTest::qWaitForWindowActive(of(m_form.get())));
        m_form->B_SaveTable->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), of(m_form->B_SaveTable));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), of(m_form->B_Results));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), of(m_form->M_Log));
    }

    // Tab leaves the table and reaches each button, and Space on one runs its command.
    void tabReachesEveryButton() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* table = window->findChild<QTableView*>(QStringLiteral("estimatesTable"));
        table->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
        QStringList reached;
        for (int step = 0; step < 12; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == table) break;
            reached << focus->objectName();
        }
        for (const char* name :
             {"saveWorkbookButton", "saveCsvButton", "saveChartButton", "copyChartButton"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)), qPrintable(reached.join(',')));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
        // Backwards from the table leaves it too.
        QTest::keyClick(table, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != table);

        button(window, "copyChartButton")->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(button(window, "copyChartButton"), Qt::Key_Space);
        QTRY_VERIFY(!QApplication::clipboard()->image().isNull());
    }

    void closesWithTheMainWindow() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_form->close();
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(ResultsButtonTest)
#include "tst_results_button.moc"
