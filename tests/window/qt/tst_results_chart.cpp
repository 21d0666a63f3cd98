// SPDX-License-Identifier: GPL-3.0-or-later
// The results window's chart as drawn: each model where its numbers say, at the window's size,
// each section's own M(t+1), intervals and values beyond the axis, and an empty chart's note.
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <cmath>

#include "platform/qt/qt_chart.h"
#include "results_window_fixture.h"

class ResultsChartTest : public ResultsWindowFixture {
    Q_OBJECT

private:
    // Shows `table` as the table area's text and opens the results window on it.
    ResultsWindow* showTable(const QByteArray& table) {
        run("load");
        run("create");
        m_form->M_Table->Lines->setText(table.toStdString());
        click(m_form->B_Results);
        return resultsWindow();
    }

    static QByteArray headerRow() {
        return "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
               "likelyhood\r\n";
    }

private Q_SLOTS:
    void chartDrawsEachModelWhereItsNumbersSay() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QVERIFY(shownView(window));
        const Drawn drawn = drawnBy(window);

        // One line per model in table order, the first on top.
        QStringList models;
        for (const QStringList& row : estimateRowsOf(exampleTable())) models << row[0];
        QCOMPARE(drawn.labels(), models);

        QCOMPARE(drawn.confidence(),
                 QStringList({"0: 184 to 209", "1: 212 to 259", "2: 189 to 229", "3: 180 to 199",
                              "4: 185 to 218", "5: 183 to 207", "6: 198 to 252", "7: 185 to 246",
                              "8: 196 to 1046"}));
        // M(h) and M(bh) of the Monograph have no likelihood interval.
        QCOMPARE(drawn.likelihood(),
                 QStringList({"0.28: 183 to 207", "2.28: 188 to 226", "4.28: 184 to 216",
                              "5.28: 182 to 205", "6.28: 197 to 249", "7.28: 184 to 243",
                              "8.28: 194 to 988"}));
        // N as points; the appropriate model's point apart from the others.
        QCOMPARE(drawn.points(),
                 QStringList({"0=192 1=231 2=201 3=187 4=196 5=191 7=204 8=262", "6=218"}));

        // The dashed line at M(t+1) = 173, inside the axis's range with every bound.
        QCOMPARE(Drawn::number(drawn.animalsCapturedLine()), QStringLiteral("173"));
        QVERIFY2(drawn.axis.low < 173 && drawn.axis.high > 1046,
                 qPrintable(QStringLiteral("%1 to %2").arg(drawn.axis.low).arg(drawn.axis.high)));
    }

    void chartGrowsWithTheWindow() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const brisel::chart::Rect before = drawnBy(window).plot;
        const int viewWidth = shownView(window)->width();
        window->resize(window->width() + 300, window->height() + 200);
        QTRY_VERIFY(shownView(window)->width() > viewWidth + 200);
        const brisel::chart::Rect after = drawnBy(window).plot;
        QVERIFY(after.width > before.width + 200);
        QVERIFY(after.height > before.height + 100);
    }

    // Two analyses in one listing: each chart draws its own M(t+1), and the estimator that
    // "See " names only by its authors is marked by its model.
    void eachSectionDrawsItsOwnAnimalsCaptured() {
        load(QStringLiteral(BRISEL_TEST_DATA "/two-analyses.txt"));
        click(m_form->B_Create);
        click(m_form->B_Results);
        ResultsWindow* window = resultsWindow();
        QVERIFY(window);
        auto* tabs = window->findChild<QTabBar*>(QStringLiteral("chartTabs"));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(Drawn::number(drawnBy(window).animalsCapturedLine()), QStringLiteral("173"));
        QCOMPARE(drawnBy(window).points(), QStringList({"0=181 1=204 3=211", "2=219"}));
        tabs->setCurrentIndex(1);
        const Drawn second = drawnBy(window);
        QCOMPARE(Drawn::number(second.animalsCapturedLine()), QStringLiteral("50"));
        QVERIFY2(second.axis.low < 50 && second.axis.high > 61 && second.axis.high < 70,
                 qPrintable(QStringLiteral("%1 to %2").arg(second.axis.low).arg(second.axis.high)));
        const QAbstractItemModel* rows = rowsOf(window);
        QCOMPARE(displayed(rows, 2, 0), QStringLiteral(" Chao, Lee, and Jeng (1992)."));
        QVERIFY(fontOf(rows, 2, 0).bold());
        QCOMPARE(displayed(rows, 2, 0, Qt::ToolTipRole),
                 QStringLiteral("The appropriate model of its model-selection section"));
        for (const int row : {5, 6}) QVERIFY(fontOf(rows, row, 0).bold());
        for (const int row : {0, 1, 3, 4, 7}) QVERIFY(!fontOf(rows, row, 0).bold());

        // The CSV names each row's model and M(t+1).
        brisel::dialogs::typeIntoFileDialog(path("two.csv"));
        click(button(window, "saveCsvButton"));
        const QList<QStringList> back = readCsv(QString::fromUtf8(readFile(path("two.csv"))));
        QCOMPARE(csvColumn(back, "Model"),
                 QStringList({"M(o)", "M(h)", "M(th)", "M(h)", "M(o)", "M(h)", "M(h)", "M(th)"}));
        QCOMPARE(csvColumn(back, "M(t+1)"),
                 QStringList({"173", "173", "173", "173", "50", "50", "50", "50"}));
        QCOMPARE(csvColumn(back, "Appropriate"), QStringList({"FALSE", "FALSE", "TRUE", "FALSE",
                                                              "FALSE", "TRUE", "TRUE", "FALSE"}));
        QCOMPARE(csvColumn(back, "Listing"), QStringList(8, "two-analyses"));
    }

    // N beyond its interval is drawn where it lies, and the interval from bound to bound.
    void anIntervalRunsFromBoundToBoundWhereverNLies() {
        ResultsWindow* window = showTable(headerRow() +
                                          "M(o) far.\t2310 \t5\t212 \t259\t210 \t261\r\n"
                                          "M(h) below.\t100 \t5\t212 \t259\t\t\r\n"
                                          "M(b) half.\t300 \t5\t\t320\t\t\r\n");
        QVERIFY(window);
        const Drawn drawn = drawnBy(window);
        QCOMPARE(drawn.confidence(),
                 QStringList({"0: 212 to 259", "1: 212 to 259", "2: 300 to 320"}));
        QCOMPARE(drawn.likelihood(), QStringList{"0.28: 210 to 261"});
        QCOMPARE(drawn.points(), QStringList{"0=2310 1=100 2=300"});
        // The half interval has no cap at N: no whisker on that side.
        QCOMPARE(drawn.caps(brisel::chart::Palette{}.confidence),
                 QStringList({"212", "259", "212", "259", "320"}));
    }

    // Values far beyond what a linear axis shows leave the rest of the chart drawn.
    void hugeValuesDoNotBlankTheChart() {
        ResultsWindow* window = showTable(headerRow() +
                                          "M(o) normal.\t218 \t5\t198 \t252\t\t\r\n"
                                          "M(h) huge.\t1e300\t5\t1e299\t1e301\t\t\r\n"
                                          "M(b) reaching.\t230 \t5\t200 \t9e307\t\t\r\n"
                                          "M(t) large.\t5e3\t5\t4e3\t6e3\t\t\r\n");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const Drawn drawn = drawnBy(window);
        QVERIFY2(drawn.axis.low < 198 && drawn.axis.high > 6000 && drawn.axis.high < 7000,
                 qPrintable(QStringLiteral("%1 to %2").arg(drawn.axis.low).arg(drawn.axis.high)));
        QCOMPARE(drawn.points(), QStringList{"0=218 2=230 3=5000"});
        const QImage image = shownView(window)->viewport()->grab().toImage();
        bool blue = false;
        for (int y = 0; y < image.height() && !blue; ++y)
            for (int x = 0; x < image.width() && !blue; ++x)
                blue = image.pixelColor(x, y) == QColor(0x00, 0x72, 0xB2);
        QVERIFY(blue);
    }

    // A chart with nothing to draw keeps its layout: its note whole, in the middle.
    void anEmptyChartShowsItsNoteInTheMiddle_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("note");
        QTest::addRow("no rows") << QByteArray() << "No estimates in the table";
        QTest::addRow("only text cells") << headerRow() + "M(o)\tmany\t(approx.)\t\t\t\t\r\n"
                                         << "No estimate is a number";
        QTest::addRow("only values beyond the axis")
            << headerRow() + "M(o)\t1e300\t1\t1e299\t1e301\t\t\r\n"
            << "No estimate is small enough to draw";
    }

    void anEmptyChartShowsItsNoteInTheMiddle() {
        QFETCH(QByteArray, table);
        QFETCH(QString, note);
        ResultsWindow* window = showTable(table);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const brisel::qt::ChartView* view = shownView(window);
        const Drawn drawn = drawnBy(window);
        const brisel::chart::Shape* text = nullptr;
        const brisel::chart::Shape* axis = nullptr;
        for (const brisel::chart::Shape& shape : drawn.shapes) {
            if (shape.kind == brisel::chart::Shape::Kind::text && shape.text == note.toStdString())
                text = &shape;
            if (shape.kind == brisel::chart::Shape::Kind::line && !axis) axis = &shape;
        }
        QVERIFY(text && axis);
        QCOMPARE(text->anchor, brisel::chart::Anchor::middle);
        const double width = brisel::qt::chartTextWidth(text->text, text->font);
        const double left = axis->points[0].x, right = axis->points[1].x;
        const double centre = text->points[0].x;
        QVERIFY(right - left > view->width() * 3 / 4);
        QVERIFY(std::abs(centre - view->width() / 2.0) < view->width() / 20.0);
        QVERIFY(centre - width / 2 > left && centre + width / 2 < right);
        QVERIFY(text->points[0].y < axis->points[0].y);
    }
};

QTEST_MAIN(ResultsChartTest)
#include "tst_results_chart.moc"
