// SPDX-License-Identifier: GPL-3.0-or-later
// The results window's typed rows: the example's rows as the listing printed them, how they
// follow edits, loads, pastes and Create Table in the main window, and a hand-edited table's
// notes, text cells and sections.
#include <QApplication>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <cmath>

#include "results_window_fixture.h"

class ResultsRowsTest : public ResultsWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void opensOnceWithTheExampleAsTypedRows() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Brisel results"));
        QVERIFY(window->isWindow());

        const QAbstractItemModel* rows = rowsOf(window);
        const QList<QStringList> expected = estimateRowsOf(exampleTable());
        QCOMPARE(rows->rowCount(), expected.size());
        QCOMPARE(rows->columnCount(), 7);
        for (int row = 0; row < rows->rowCount(); ++row) {
            const bool appropriate = expected[row][0].startsWith("M(th) ");
            for (int column = 0; column < 7; ++column) {
                QCOMPARE(displayed(rows, row, column).trimmed(), expected[row][column]);
                QCOMPARE(fontOf(rows, row, column).bold(), appropriate);
                QCOMPARE(fontOf(rows, row, column).italic(), false);
                // Numbers stand right-aligned; an empty cell and the model stand left.
                QCOMPARE(rightAligned(rows, row, column),
                         column > 0 && !expected[row][column].isEmpty());
            }
        }
        QCOMPARE(displayed(rows, 6, 0), QStringLiteral("M(th) of Chao, Lee and Jeng (1992)."));
        // As printed: the decimals the listing printed stay.
        QCOMPARE(displayed(rows, 1, 2), QStringLiteral("11.4720"));

        // A second click raises the same window, built anew.
        click(m_form->B_Results);
        QCOMPARE(resultsWindowCount(), 1);
        QCOMPARE(resultsWindow(), window);
    }

    void followsEditsOfTheTableArea() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        const QAbstractItemModel* rows = rowsOf(window);
        QCOMPARE(rows->rowCount(), 9);
        TMemo* table = m_form->M_Table;
        QApplication::setActiveWindow(of(m_form.get()));
        table->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(of(table)));

        // Typed into the N of M(o): "192x" is no number.
        const int line = 9;
        QCOMPARE(QByteArray::fromStdString(table->Lines->get(line)).left(4), QByteArray("M(o)"));
        of(table)->setCursorPosition(
            line, static_cast<int>(std::string("M(o) of the Monograph.\t192").size()));
        QTest::keyClick(of(table), Qt::Key_X);
        QTRY_COMPARE(displayed(rows, 0, 1), QStringLiteral("192x "));
        QVERIFY(fontOf(rows, 0, 1).italic());
        QCOMPARE(displayed(rows, 0, 1, Qt::ToolTipRole),
                 QStringLiteral("Not a number: shown as the table holds it"));
        QVERIFY(!window->charts()[0].rows[0].n);

        // The M(th) line deleted by the keyboard: its row and its highlight go.
        of(table)->setCursorPosition(line + 6, 0);
        QTest::keyClick(of(table), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(of(table), Qt::Key_Delete);
        QTRY_COMPARE(rows->rowCount(), 8);
        QVERIFY(!labelsOf(rows).join('|').contains("M(th)"));
        for (int row = 0; row < rows->rowCount(); ++row) QVERIFY(!fontOf(rows, row, 0).bold());

        // Undone, it comes back.
        QTest::keyClick(of(table), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(rows->rowCount(), 9);
        QVERIFY(fontOf(rows, 6, 0).bold());
    }

    void loadPasteAndCreateRebuildTheShownWindow() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        const QAbstractItemModel* rows = rowsOf(window);
        QCOMPARE(rows->rowCount(), 9);
        load(QStringLiteral(BRISEL_TEST_DATA "/voles-noisy.txt"));
        QCOMPARE(rows->rowCount(), 0);
        QVERIFY(window->isVisible());
        click(m_form->B_Create);
        QCOMPARE(rows->rowCount(), estimateRowsOf(bytesOf(m_form->M_Table)).size());
        QCOMPARE(window->charts()[0].animalsCaptured, std::optional<double>(187));
        // Its label of thousands of characters leaves the numbers in view.
        auto* view = window->findChild<QTableView*>(QStringLiteral("estimatesTable"));
        QVERIFY(displayed(rows, rows->rowCount() - 1, 0).size() > 2000);
        QVERIFY(view->columnWidth(0) <= 360);
        run("paste");
        QCOMPARE(rows->rowCount(), 0);
        QCOMPARE(window->charts().size(), std::size_t{1});
        QVERIFY(window->charts()[0].rows.empty());
        // The pasted listing states no M(t+1): no line is drawn for it.
        QVERIFY(!window->charts()[0].animalsCaptured);
        QVERIFY(std::isnan(drawnBy(window).animalsCapturedLine()));
    }

    void handEditedTableShowsWhatDidNotParseAndOneChartPerSection() {
        run("load");
        run("create");
        const QByteArray separator(79, '-');
        const QByteArray header =
            "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
            "likelyhood\r\n";
        auto section = [&](const char* model) {
            return separator +
                   "\r\n Model selection criteria.\r\n\r\n Model\tM(o)\tM(h)\r\n "
                   "Criteria\t0.5\t1.00\r\n Appropriate model probably is " +
                   model + "\r\n\r\n" + separator + "\r\n" + header;
        };
        const QByteArray hand = "Site 4, spring\r\n" + section("M(h)") +
                                "M(o) of one.\t100 \t5.0\t90 \t110\t\t\r\n"
                                "M(h) of one.\tabout 120\t6\t100 \t140\t\t\r\n"
                                "a note typed in\r\n" +
                                section("M(o)") +
                                "M(o) of two.\t300 \t9.5\t280 \t320\t279 \t321\r\n";
        m_form->M_Table->Lines->setText(hand.toStdString());
        click(m_form->B_Results);
        ResultsWindow* window = resultsWindow();
        QVERIFY(window);
        const QAbstractItemModel* rows = rowsOf(window);
        // A note stands where it stood, also above the first section.
        QCOMPARE(labelsOf(rows), QStringList({"Site 4, spring", "M(o) of one.", "M(h) of one.",
                                              "a note typed in", "M(o) of two."}));
        // Text in a number's place, shown as it stands and marked.
        QCOMPARE(displayed(rows, 2, 1), QStringLiteral("about 120"));
        QVERIFY(!rightAligned(rows, 2, 1));
        QVERIFY(fontOf(rows, 2, 1).italic());
        QVERIFY(fontOf(rows, 2, 1).bold());
        QVERIFY(rows->data(rows->index(2, 1), Qt::BackgroundRole).isValid());
        QVERIFY(!rows->data(rows->index(2, 2), Qt::BackgroundRole).isValid());
        // A line that is no row spans the table, marked.
        auto* view = window->findChild<QTableView*>(QStringLiteral("estimatesTable"));
        QCOMPARE(view->columnSpan(3, 0), 7);
        QCOMPARE(view->columnSpan(0, 0), 7);
        QCOMPARE(view->columnSpan(2, 0), 1);
        QVERIFY(fontOf(rows, 3, 0).italic());
        QCOMPARE(displayed(rows, 3, 0, Qt::ToolTipRole),
                 QStringLiteral("Not an estimate row of seven cells: shown as the table holds it"));
        // Each section's rows in a chart of their own.
        auto* tabs = window->findChild<QTabBar*>(QStringLiteral("chartTabs"));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Model selection 1"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Model selection 2"));
        QCOMPARE(window->charts()[0].rows.size(), std::size_t{2});
        QCOMPARE(window->charts()[0].heading, "Appropriate model: M(h)");
        QVERIFY(window->charts()[0].rows[1].appropriate);
        QVERIFY(!window->charts()[0].rows[1].n);
        QCOMPARE(window->charts()[1].rows.size(), std::size_t{1});
        QVERIFY(window->charts()[1].rows[0].appropriate);
        QVERIFY(tabs->isVisible());
        // Picking a row shows its section's chart.
        QCOMPARE(tabs->currentIndex(), 0);
        // An interval whose N is text still stands where its bounds say.
        QCOMPARE(drawnBy(window).confidence(), QStringList({"0: 90 to 110", "1: 100 to 140"}));
        view->selectRow(4);
        QCOMPARE(tabs->currentIndex(), 1);
        const Drawn second = drawnBy(window);
        QCOMPARE(second.confidence(), QStringList{"0: 280 to 320"});
        QCOMPARE(second.likelihood(), QStringList{"0.28: 279 to 321"});
    }
};

QTEST_MAIN(ResultsRowsTest)
#include "tst_results_rows.moc"
