// SPDX-License-Identifier: GPL-3.0-or-later
// The results window's saves and copies, read back: the workbook, the CSV and the chart in each
// format, the chart on the clipboard, failed saves, a chart too tall for a PNG, a file replaced,
// and a pasted listing's name.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/qt/qt_chart.h"
#include "results/results.h"
#include "results/writers.h"
#include "results_window_fixture.h"
#include "table/convert.h"

namespace {

// Answers every message box while it lives: Yes to the question before a file is replaced, OK
// to any other box, whose caption, text and icon it keeps.
class BoxAnswerer {
public:
    // A message box runs its own event loop and holds up the test statement that opened it, so the
    // answer has to come from a timer that fires inside that loop. Polling every 10 ms also
    // catches boxes that follow one another.
    BoxAnswerer() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    // Grows by one entry for each box answered with anything but Yes, in the order shown; title
    // and icon below keep only the latest such box.
    QStringList texts;
    QString title;
    int icon = 0;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // An open file dialog is modal too but fails the cast, so it is left to whichever helper
        // is set on it. A box not yet visible is tried again at the next tick.
        if (!box || !box->isVisible()) return;
        // A box with a Yes button is answered without being recorded, so texts stays empty when
        // the question about replacing a file was all that appeared.
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
            return;
        }
        // Kept before the click, because closing the box lets the code that opened it go on, and
        // the box may not outlast that.
        texts << box->text();
        title = box->windowTitle();
        icon = box->icon();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            // A box without an OK button still has to close, or its event loop would hold the test
            // for good.
            box->reject();
        }
    }

    // As a member, the timer stops when the object goes out of scope, so the captured this is not
    // used after its end.
    QTimer m_timer;
};

// Runs `action` on the next file dialog once it shows, past any message box before it (which
// someone else answers).
void whenFileDialog(std::function<void(QFileDialog*)> action) {
    auto* timer = new QTimer(qApp);
    // The count lives on the heap because the lambda is not mutable and its captures are const;
    // the shared pointer lets it count through them.
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, tries, action = std::move(action)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A message box in front fails the cast and merely uses up a try. After 1000 ticks of 10
        // ms, about ten seconds, the timer gives up and the action is not run.
        if (!dialog && ++*tries < 1000) return;
        // Stopped before the action runs, since accepting a dialog may open another event loop in
        // which a running timer would fire again. deleteLater keeps the timer alive until its own
        // signal has returned.
        timer->stop();
        timer->deleteLater();
        if (dialog) action(dialog);
    });
    timer->start();
}

// Picks the `filter`th file type in the next file dialog with the keyboard, as a user would,
// then types `name` and confirms it.
void chooseTypeAndName(int filter, const QString& name) {
    brisel::dialogs::whenModal([filter, name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        QApplication::setActiveWindow(dialog);
        // The object names looked up here are the ones Qt's own file dialog gives its widgets; a
        // native dialog has none of them, so this works with the Qt dialog only.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types->setFocus();
        // The filter is the number of Down presses from the first type: with PNG, SVG and PDF
        // offered, 0 stays on PNG, 1 reaches SVG and 2 reaches PDF.
        for (int step = 0; step < filter; ++step) QTest::keyClick(types, Qt::Key_Down);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        // Set after the type is chosen, so nothing the change of type does to the name field can
        // touch the name under test.
        edit->setText(name);
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Save)
            ->click();
    });
}

// What the results window shows for a listing file: its table, each row with the listing's
// facts.
std::vector<brisel::chart::Chart> chartsOfListing(const QString& path) {
    // Goes from the file straight to the charts without any window, which gives the window's own
    // chart something independent to be compared with.
    const std::string listing = readFile(path).toStdString();
    return brisel::chart::chartsOf(brisel::results::readTable(
        brisel::table::convertListing(listing).table, brisel::results::listingRows(listing)));
}

}  // namespace

class ResultsSavesTest : public ResultsWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    // Where typed has no suffix, written shows the one the save has to add. The last two rows have
    // a suffix of their own, which decides the format and keeps its capitals.
    void savesEachFormatAndReadsItBack_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("filter");  // file type chosen in the dialog; -1 leaves the first
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("format");
        QTest::addRow("workbook") << "saveWorkbookButton" << -1 << "results"
                                  << "results.xlsx"
                                  << "xlsx";
        QTest::addRow("CSV") << "saveCsvButton" << -1 << "results.csv"
                             << "results.csv"
                             << "csv";
        QTest::addRow("chart, PNG by default") << "saveChartButton" << -1 << "chart"
                                               << "chart.png"
                                               << "png";
        QTest::addRow("chart, SVG chosen") << "saveChartButton" << 1 << "chart"
                                           << "chart.svg"
                                           << "svg";
        QTest::addRow("chart, PDF chosen") << "saveChartButton" << 2 << "chart"
                                           << "chart.pdf"
                                           << "pdf";
        QTest::addRow("chart, the name's .svg over PNG chosen")
            << "saveChartButton" << 0 << "named.svg"
            << "named.svg"
            << "svg";
        QTest::addRow("chart, the name's .PDF") << "saveChartButton" << -1 << "upper.PDF"
                                                << "upper.PDF"
                                                << "pdf";
    }

    void savesEachFormatAndReadsItBack() {
        QFETCH(QString, command);
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, format);
        ResultsWindow* window = openExample();
        QVERIFY(window);
        // A new folder for each data row, so the listing of its files below can demand exactly
        // one: a leftover temporary file, or a second file without the suffix, would fail it.
        QTemporaryDir folder;
        const QString target = folder.filePath(written);
        MessageBoxWatcher errors;
        // A negative filter leaves the type list alone, which tests the default type; 0 goes
        // through the type list as well but presses no key.
        if (filter < 0) {
            brisel::dialogs::typeIntoFileDialog(folder.filePath(typed));
        } else {
            chooseTypeAndName(filter, folder.filePath(typed));
        }
        click(button(window, command.toLatin1().constData()));
        QCOMPARE(errors.count(), 0);
        const QByteArray bytes = readFile(target);
        QVERIFY2(bytes != "<unreadable>", qPrintable(target + " was not written"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});

        const QList<QStringList> rows = estimateRowsOf(exampleTable());
        QStringList models, estimates, upperBounds;
        for (const QStringList& row : rows) {
            models << row[0];
            estimates << row[1];
            upperBounds << row[4];
        }
        // The chart's size in its own pixels, from which each picture format is checked: PNG has
        // twice as many each way, SVG the same, and PDF 0.75 points to a pixel, as 72 points and
        // 96 pixels both make an inch. A width of 800 would be 1600, 800 and 600.00.
        const QSize chartSize = brisel::qt::exportSize(window->charts());
        if (format == "xlsx") {
            // A workbook is a ZIP archive, and those begin with PK.
            QVERIFY(bytes.startsWith("PK"));
            const std::string listing = readFile(example).toStdString();
            const std::string expected = brisel::results::workbookBytes(
                {{"chipmunks", brisel::results::readTable(exampleTable().toStdString(),
                                                          brisel::results::listingRows(listing))}});
            // Compared byte for byte, so the writer has to give the same bytes for the same rows
            // every time; a time of saving stored in the file would break this.
            QCOMPARE(bytes, QByteArray::fromStdString(expected));
            // An independent reader gives the numbers back as numbers.
            const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
            // Skipped only after the bytes have been compared, so a machine without the program
            // still checks the workbook itself.
            if (office.isEmpty()) QSKIP("no soffice to read the workbook back");
            QProcess convert;
            // A profile inside the temporary folder keeps the run apart from the user's settings
            // and from an instance already open. The converted file takes the workbook's base
            // name, hence back/results.csv below.
            convert.start(
                office, {"-env:UserInstallation=file://" + folder.filePath("profile"), "--headless",
                         "--convert-to", "csv", "--outdir", folder.filePath("back"), target});
            QVERIFY(convert.waitForFinished(120000));
            const QList<QStringList> back =
                readCsv(QString::fromUtf8(readFile(folder.filePath("back/results.csv"))));
            QCOMPARE(csvColumn(back, "Label"), models);
            QCOMPARE(csvColumn(back, "N"), estimates);
            QCOMPARE(csvColumn(back, "95% CI upper"), upperBounds);
            QCOMPARE(csvColumn(back, "Listing"), QStringList(rows.size(), "chipmunks"));
        } else if (format == "csv") {
            const QList<QStringList> back = readCsv(QString::fromUtf8(bytes));
            QCOMPARE(csvColumn(back, "Label"), models);
            QCOMPARE(csvColumn(back, "N"), estimates);
            QCOMPARE(csvColumn(back, "95% CI upper"), upperBounds);
            QCOMPARE(csvColumn(back, "Listing"), QStringList(rows.size(), "chipmunks"));
        } else if (format == "png") {
            QImage image;
            QVERIFY(image.loadFromData(bytes, "PNG"));
            QCOMPARE(image.size(), chartSize * 2);
            // PNG stores whole dots per metre, so the result needs rounding: 192 per inch is
            // 7559.06 per metre, stored as 7559, which gives 191.9986 back. At 192, twice 96, the
            // doubled picture keeps the chart's nominal size.
            QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 192);
        } else if (format == "svg") {
            QSvgRenderer drawing(bytes);
            QVERIFY(drawing.isValid());
            QCOMPARE(drawing.viewBox().size(), chartSize);
            // Finding the label in the bytes also shows that the SVG holds text as text and not as
            // outlines.
            QVERIFY(bytes.contains("M(th) of Chao, Lee and Jeng (1992)."));
        } else if (format == "pdf") {
            QVERIFY(bytes.startsWith("%PDF-1."));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
            // The space after Page matters: without it the page tree's "/Type /Pages" would be
            // counted as well.
            QCOMPARE(bytes.count("/Type /Page "), 1);
            // One page of the chart's size, in points.
            QVERIFY2(bytes.contains(QStringLiteral("/MediaBox [0 0 %1 %2]")
                                        .arg(QString::number(chartSize.width() * 0.75, 'f', 2),
                                             QString::number(chartSize.height() * 0.75, 'f', 2))
                                        .toLatin1()),
                     bytes.mid(bytes.indexOf("/MediaBox"), 40).constData());
        }
    }

    void savedChartIsTheOneTheConverterDraws() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        brisel::dialogs::typeIntoFileDialog(path("window-chart.png"));
        click(button(window, "saveChartButton"));
        // Equal bytes mean that the window adds nothing of its own, such as its current size or
        // scroll position, to the saved picture.
        QCOMPARE(
            readFile(path("window-chart.png")),
            brisel::qt::chartFileBytes(chartsOfListing(example), brisel::qt::ChartFormat::png));
    }

    void copyChartPutsTheChartImageOnTheClipboard() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        // Emptied first, so an image found afterwards can only come from this click.
        QApplication::clipboard()->clear();
        MessageBoxWatcher errors;
        click(button(window, "copyChartButton"));
        QCOMPARE(errors.count(), 0);
        const QImage image = QApplication::clipboard()->image();
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), brisel::qt::exportSize(window->charts()) * 2);
        // Not blank: the bars are drawn in their blue.
        bool blue = false;
        // Every second pixel is enough in a picture drawn at double size, where one chart pixel
        // covers two each way. The colour has to match exactly, so blended edge pixels do not
        // count.
        for (int y = 0; y < image.height() && !blue; y += 2)
            for (int x = 0; x < image.width() && !blue; x += 2)
                blue = image.pixelColor(x, y) == QColor(0x00, 0x72, 0xB2);
        QVERIFY(blue);
    }

    void failedSavesShowOneBoxAsTheMainWindowDoes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // "@" stands for the test's folder
        for (const char* command : {"saveWorkbookButton", "saveCsvButton", "saveChartButton"}) {
            // The chart command matches neither word and falls through to .png.
            const QString suffix = QByteArray(command).contains("Workbook") ? ".xlsx"
                                   : QByteArray(command).contains("Csv")    ? ".csv"
                                                                            : ".png";
            // The main window's words, and the whole reason.
            QTest::addRow("%s, missing folder", command)
                << command << "missing/out" + suffix
                << "Cannot create file @/missing/out" + suffix + ": No such file or directory.";
            QTest::addRow("%s, path through a file", command)
                << command << "file/out" + suffix
                << "Cannot create file @/file/out" + suffix + ": Not a directory.";
            // A link to a full device, which is written in place.
            QTest::addRow("%s, full disk", command)
                << command << "full" + suffix << QStringLiteral("Stream write error.");
        }
    }

    void failedSavesShowOneBoxAsTheMainWindowDoes() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir folder;
        // The data rows are built before this folder exists, so its path can only be filled in
        // here.
        message.replace('@', folder.path());
        QVERIFY(writeFile(folder.filePath("file"), "a file, not a folder"));
        // Every write to /dev/full fails for lack of space. The link is tried for each data row;
        // for "missing/out" and "file/out" it cannot be made, and the second condition lets those
        // through, so only a failed link for a "full" name stops the test.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder.filePath(name)) ||
                !name.startsWith("full"));
        ResultsWindow* window = openExample();
        QVERIFY(window);
        BoxAnswerer boxes;
        brisel::dialogs::typeIntoFileDialog(folder.filePath(name));
        click(button(window, command.toLatin1().constData()));
        QTRY_COMPARE(boxes.texts, QStringList{message});
        QCOMPARE(boxes.title, QStringLiteral("Brisel"));
        QCOMPARE(boxes.icon, int(QMessageBox::Critical));
        // The path that ran through this file must have left its content alone.
        QCOMPARE(readFile(folder.filePath("file")), QByteArray("a file, not a folder"));
        // The window goes on: the same save to a good name works, and shows nothing.
        brisel::dialogs::typeIntoFileDialog(folder.filePath("good-" + QFileInfo(name).fileName()));
        click(button(window, command.toLatin1().constData()));
        QVERIFY(readFile(folder.filePath("good-" + QFileInfo(name).fileName())).size() > 0);
        // Time for several ticks of the answerer's 10 ms timer, so a late second box would be
        // recorded before the count is checked.
        QTest::qWait(50);
        QCOMPARE(boxes.texts.size(), 1);
    }

    // A thousand rows: readable rows that scroll on screen, SVG and PDF of every row, and a PNG
    // or a copy refused, the save saying so before it asks for a name.
    void aThousandRowsScrollAndSaveAsSvgOrPdf() {
        run("load");
        run("create");
        QByteArray table =
            "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
            "likelyhood\r\n";
        for (int row = 0; row < 1000; ++row)
            table += "M(o) of run " + QByteArray::number(row) + ".\t100 \t1\t90 \t110\t\t\r\n";
        m_form->M_Table->Lines->setText(table.toStdString());
        click(m_form->B_Results);
        ResultsWindow* window = resultsWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->charts()[0].rows.size(), std::size_t{1000});

        // Every row keeps at least 18 pixels; the view scrolls to them.
        brisel::qt::ChartView* view = shownView(window);
        QVERIFY(view);
        // The scroll range is the chart's height less the visible part, so 1000 rows of 18 pixels
        // need more than 18000 less the view's height. Retried because the range may settle only
        // after the layout.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 1000 * 18 - view->height());
        QVERIFY(drawnBy(window).plot.height / 1000 >= 18);
        // Scrolled to its end, the view draws its last rows, and those only.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // Records the shapes instead of painting them, measuring text with the same function as
        // the real chart.
        brisel::chart::RecordingSurface shown(brisel::qt::chartTextWidth);
        view->drawOn(shown);
        QStringList labels;
        for (const brisel::chart::Shape& shape : shown.shapes)
            if (shape.anchor == brisel::chart::Anchor::end)
                labels << QString::fromStdString(shape.text);
        QVERIFY(labels.contains("M(o) of run 999."));
        // At 18 pixels or more a row, a view 540 high has room for 30 labels; the 4 extra allow
        // for rows cut at the edges and other text with the same anchor.
        QVERIFY(labels.size() < view->height() / 18 + 4);

        // Lives to the end of the test, so its texts add up across every save below and the
        // indexes depend on the order of the clicks.
        BoxAnswerer boxes;
        // Emptied so that the null image checked below proves the refused copy put nothing there.
        QApplication::clipboard()->clear();
        click(button(window, "copyChartButton"));
        QTRY_COMPARE(boxes.texts,
                     QStringList{"The chart has too many rows for a PNG picture (at most 876); "
                                 "save it as SVG or PDF."});
        QVERIFY(QApplication::clipboard()->image().isNull());

        // The box comes first; the dialog then offers SVG (first) and PDF.
        QStringList types;
        // The notice about too many rows comes before the dialog, which is why this helper, able
        // to wait past a box, is used. It writes to types by reference, which holds because the
        // dialog is finished before the click returns.
        whenFileDialog([&types, this](QFileDialog* dialog) {
            types = dialog->nameFilters();
            // Given without a suffix, so that the first type offered, SVG, has to supply it.
            dialog->selectFile(path("tall"));
            // Called by name because accept is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        click(button(window, "saveChartButton"));
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts[1],
                 QStringLiteral("The chart has 1000 rows, more than a PNG picture holds (at most "
                                "876). It can be saved as SVG or PDF."));
        QCOMPARE(types, QStringList({"SVG drawing (*.svg)", "PDF document (*.pdf)"}));
        QSvgRenderer drawing(readFile(path("tall.svg")));
        QVERIFY(drawing.isValid());
        QCOMPARE(drawing.viewBox().size(), brisel::qt::exportSize(window->charts()));
        QVERIFY(readFile(path("tall.svg")).contains("M(o) of run 999."));

        brisel::dialogs::typeIntoFileDialog(path("tall.pdf"));
        click(button(window, "saveChartButton"));
        QVERIFY(readFile(path("tall.pdf")).startsWith("%PDF-1."));
        // A PNG named anyway is refused with the reason.
        brisel::dialogs::typeIntoFileDialog(path("tall.png"));
        click(button(window, "saveChartButton"));
        // The five are the refused copy, the notice before each of the three saves (SVG, PDF,
        // PNG), and last the refusal of the PNG name, which has the same words as the first.
        QTRY_COMPARE(boxes.texts.size(), 5);
        QCOMPARE(boxes.texts[4], boxes.texts[0]);
        QVERIFY(!QFileInfo::exists(path("tall.png")));
    }

    void aSaveOverAnExistingFileAsksAndReplacesIt() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QVERIFY(writeFile(path("old.csv"), "old content, much longer than nothing at all\r\n"));
        BoxAnswerer boxes;
        brisel::dialogs::typeIntoFileDialog(path("old.csv"));
        click(button(window, "saveCsvButton"));
        QTRY_VERIFY(readFile(path("old.csv")).startsWith("Listing,"));
        // The question is answered Yes and not recorded, so an empty list means that no other box,
        // such as an error, came up.
        QCOMPARE(boxes.texts, QStringList());
    }

    // A pasted listing is named "-" in the exports; the files offered start with "results".
    void aPastedListingIsNamedDash() {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain"), readFile(example));
        // The clipboard takes ownership of the data, so the test must not delete it.
        QApplication::clipboard()->setMimeData(data);
        click(m_form->B_Paste);
        click(m_form->B_Create);
        click(m_form->B_Results);
        ResultsWindow* window = resultsWindow();
        QVERIFY(window);
        QString offered;
        // The name the dialog first offers is stored through the pointer, so it can be read only
        // after the click has run the dialog.
        brisel::dialogs::typeIntoFileDialog(path("pasted.csv"), &offered);
        click(button(window, "saveCsvButton"));
        QCOMPARE(offered, QStringLiteral("results.csv"));
        const QList<QStringList> back = readCsv(QString::fromUtf8(readFile(path("pasted.csv"))));
        QCOMPARE(csvColumn(back, "Listing"), QStringList(9, "-"));
        // The pasted listing still gives each row its M(t+1).
        QCOMPARE(csvColumn(back, "M(t+1)"), QStringList(9, "173"));
    }
};

// Supplies main with the application object that widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in a source file; without it the class's meta-object code
// would be missing at link time.
QTEST_MAIN(ResultsSavesTest)
#include "tst_results_saves.moc"
