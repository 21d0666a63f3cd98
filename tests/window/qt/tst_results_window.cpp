// SPDX-License-Identifier: GPL-3.0-or-later
// The results window, opened from the main window's "Chart and Export" button and driven as a
// user would: its typed rows, its chart, its saves read back, its errors, and how it follows
// the table area.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "briselmain.h"
#include "chart/recording_surface.h"
#include "dialog_driver.h"
#include "platform/qt/qt_chart.h"
#include "platform/qt/qt_chart_view.h"
#include "platform/qt/qt_results_window.h"
#include "platform/qt/qt_widgets.h"
#include "results/results.h"
#include "results/writers.h"
#include "resultsview/chart.h"
#include "table/convert.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using brisel::qt::of;
using brisel::qt::ResultsWindow;
using namespace brisel::probe;

namespace {

// BRISEL_EXAMPLES has to be a string literal, since the file name is joined to it at compile time.
// Most tests load this listing, and the table they expect from it is the chipmunks.brs beside it.
const QString example = QStringLiteral(BRISEL_EXAMPLES "/chipmunks.txt");

// Expected rows come from this stored table, not from what the main window made in the same run,
// so a conversion gone wrong cannot agree with itself. It is read afresh on each call.
QByteArray exampleTable() { return readFile(QStringLiteral(BRISEL_EXAMPLES "/chipmunks.brs")); }

// The estimate rows of a table, read plainly: the lines of seven cells below a header row, each
// cell without its blanks.
QList<QStringList> estimateRowsOf(const QByteArray& table) {
    QList<QStringList> rows;
    // Set by the first header and not cleared again, so the rows of later sections are gathered
    // into the same list, in table order.
    bool belowHeader = false;
    for (QByteArray line : table.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        // The header has six tabs itself, so it must be caught before the test for a row, or each
        // section would add its titles as an estimate row.
        if (line.startsWith("Model\tN\t")) {
            belowHeader = true;
        } else if (belowHeader && line.count('\t') == 6) {
            // Empty cells are kept by split, so each list has seven entries and a fixed index
            // means the same column in each row: 0 the model, 1 N, 4 the upper bound.
            QStringList cells;
            for (const QByteArray& cell : line.split('\t'))
                cells << QString::fromLatin1(cell).trimmed();
            rows << cells;
        }
    }
    return rows;
}

// A CSV text read by RFC 4180: fields in double quotes may hold commas, quotes doubled and line
// breaks.
QList<QStringList> readCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    // Says whether the scan is inside double quotes, where commas and line breaks are part of the
    // field and not ends of one.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote and both characters are consumed here. The
            // field "a ""b"" c" thus reads as a "b" c. This must be tested before the single
            // quote, which would close the field too early.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
        } else if (c == '\r' || c == '\n') {
            // CR followed by LF ends one record, not two; without the extra step each CRLF would
            // be followed by a record holding one empty field.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record << field;
            records << record;
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // Keeps a last record that has no line break after it. After a text that ends in a line break
    // both are empty, and no empty record is added.
    if (!field.isEmpty() || !record.isEmpty()) records << (record << field);
    return records;
}

// The column of a table read from CSV, by its header.
QStringList csvColumn(const QList<QStringList>& records, const QString& title) {
    // Empty when there are no records at all, which a comparison with the expected rows then shows
    // as a difference in length.
    QStringList column;
    if (records.isEmpty()) return column;
    const qsizetype index = records.first().indexOf(title);
    // A missing header gives one telling entry in place of an empty list, so the failed comparison
    // prints which column was sought.
    if (index < 0) return {QStringLiteral("<no column %1>").arg(title)};
    // Starts at 1 to pass over the header. A record too short for the column gives an empty
    // string, which keeps the entries in step with the rows.
    for (qsizetype row = 1; row < records.size(); ++row)
        column << (index < records[row].size() ? records[row][index] : QString());
    return column;
}

// Answers every message box while it lives: Yes to the question before a file is replaced, OK
// to any other box, whose caption, text and icon it keeps.
class BoxAnswerer {
public:
    // A modal box blocks the click that opened it, but its own event loop still runs timers, so a
    // poll every 10 ms can answer it. The object must therefore exist before the click.
    BoxAnswerer() {
        m_timer.setInterval(10);
        // The lambda holds `this` without a context object. That holds good because the timer is a
        // member: its connections end when the answerer does.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    // Texts in the order the boxes were shown. The questions answered with Yes are left out, so an
    // empty list means that no other box came up, even where a file was replaced.
    QStringList texts;
    // Caption and icon are those of the last box recorded, not one per text.
    QString title;
    int icon = 0;

private:
    void answer() {
        // At most one box is answered per tick. With no modal window, or with a file dialog on
        // top, the cast gives null and the tick does nothing.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // A box with a Yes button is taken for the replace question. Returning here keeps it out
        // of `texts`, so tests can count the errors alone.
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
            return;
        }
        texts << box->text();
        title = box->windowTitle();
        icon = box->icon();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            // A box without an OK button is closed all the same; left open, it would block the
            // test for good.
            box->reject();
        }
    }

    // Declared last, so it is destroyed first: no tick can reach the texts after they are gone.
    QTimer m_timer;
};

// Runs `action` on the next file dialog once it shows, past any message box before it (which
// someone else answers).
void whenFileDialog(std::function<void(QFileDialog*)> action) {
    // Heap-allocated because the timer has to outlive this function, which returns before the
    // dialog is opened. The application owns it should it not delete itself first.
    auto* timer = new QTimer(qApp);
    // Shared through a pointer because the lambda is not mutable and could not change a count
    // captured by value.
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, tries, action = std::move(action)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A message box on top fails the cast and counts as a try. At the 1000th try, some ten
        // seconds at 10 ms each, the timer gives up without running the action.
        if (!dialog && ++*tries < 1000) return;
        // Stopped before the action runs, since an action that starts an event loop of its own
        // would otherwise let the timer fire again on the same dialog. deleteLater, not delete, as
        // this runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (dialog) action(dialog);
    });
    timer->start();
}

// Picks the `filter`th file type in the next file dialog with the keyboard, as a user would,
// then types `name` and confirms it.
void chooseTypeAndName(int filter, const QString& name) {
    // Only arranges the answer, so it must be called before the click that opens the dialog: that
    // click comes back after the dialog has closed.
    brisel::dialogs::whenModal([filter, name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        QApplication::setActiveWindow(dialog);
        // These object names belong to Qt's own file dialog. They are found because initTestCase
        // turns the native dialogs off.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types->setFocus();
        // A `filter` of 0 presses no key and leaves the first type chosen; 2 presses Down twice
        // and ends on the third.
        for (int step = 0; step < filter; ++step) QTest::keyClick(types, Qt::Key_Down);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The name is set after the type, because Qt's dialog may rewrite the suffix of a name
        // already there when the type changes.
        edit->setFocus();
        edit->setText(name);
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Save)
            ->click();
    });
}

// A role the model has no data for gives an empty string, so a missing tooltip reads the same as
// an empty one.
QString displayed(const QAbstractItemModel* model, int row, int column,
                  int role = Qt::DisplayRole) {
    return model->data(model->index(row, column), role).toString();
}

// A cell with no font of its own gives a default-constructed QFont, so the checks for bold and
// italic need no case for missing data.
QFont fontOf(const QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column), Qt::FontRole).value<QFont>();
}

// Tests the one flag, so right alignment combined with a vertical flag counts too. A cell without
// an alignment gives no flags and counts as left.
bool rightAligned(const QAbstractItemModel* model, int row, int column) {
    const auto alignment = model->data(model->index(row, column), Qt::TextAlignmentRole);
    return (alignment.value<Qt::Alignment>() & Qt::AlignRight) != 0;
}

// The chart's view, showing the chart of the tab chosen.
brisel::qt::ChartView* shownView(const ResultsWindow* window) {
    return window->findChild<brisel::qt::ChartView*>(QStringLiteral("chartView"));
}

// What the chart view draws, all of its rows at its size, read back into rows and values: the
// shapes inside the plot's clip are its marks.
struct Drawn {
    // Kept in the order they were drawn, which is the order the lists below come out in; only
    // points() sorts.
    std::vector<brisel::chart::Shape> shapes;
    // The box of the first clip. Together with `axis` and `rows` it undoes the chart's layout: x
    // back to a value, y back to a row.
    brisel::chart::Rect plot;
    brisel::chart::Axis axis;
    std::size_t rows = 0;

    // The inverse of the linear axis. With a plot from x = 200, 400 wide, and an axis from 100 to
    // 300, x = 300 gives 100 + 100 / 400 * 200 = 150.
    double valueAt(double x) const {
        return axis.low + (x - plot.left) / plot.width * (axis.high - axis.low);
    }
    // The row a place is on, counted from 0 at the top row's line.
    double keyAt(double y) const { return (y - plot.top) / (plot.height / rows) - 0.5; }
    // Six significant digits drop the rounding error of going to pixels and back, so the tests can
    // compare text. Values next to zero are made 0, or the top row's key could read as 1e-17 or
    // -0.
    static QString number(double value) {
        return QString::number(std::abs(value) < 1e-9 ? 0 : value, 'g', 6);
    }

    template <typename Visit>
    void eachMark(Visit visit) const {
        // The clip shape itself is visited, since the flag is set before the visit, and the unclip
        // is not. Visitors must therefore pick shapes by kind and not take each one for a mark.
        bool inPlot = false;
        for (const brisel::chart::Shape& shape : shapes) {
            if (shape.kind == brisel::chart::Shape::Kind::clip) inPlot = true;
            if (shape.kind == brisel::chart::Shape::Kind::unclip) inPlot = false;
            if (inPlot) visit(shape);
        }
    }
    // The row labels, top to bottom.
    QStringList labels() const {
        // Goes through all the shapes and not eachMark, which would give only what is drawn inside
        // the clip. Row labels are told from other texts by their anchor alone, so another text
        // anchored at its end would be counted as a row.
        QStringList labels;
        for (const brisel::chart::Shape& shape : shapes)
            if (shape.kind == brisel::chart::Shape::Kind::text &&
                shape.anchor == brisel::chart::Anchor::end)
                labels << QString::fromStdString(shape.text);
        return labels;
    }
    // The bars of one colour as "key: from to to".
    QStringList intervals(brisel::chart::Colour colour) const {
        QStringList bars;
        eachMark([&](const brisel::chart::Shape& shape) {
            // Only horizontal lines are bars. The caps have the same colour but stand upright,
            // with equal x, and are left to caps().
            if (shape.kind != brisel::chart::Shape::Kind::line || shape.colour != colour ||
                shape.points[0].y != shape.points[1].y)
                return;
            // Keys need not be whole. In rows 20 high with the plot's top at 0, a bar at y = 10
            // has key 10 / 20 - 0.5 = 0, and one at y = 15.6 has 0.28. The likelihood bar lies
            // 0.28 of a row below the confidence bar, hence keys such as "2.28" in the tests.
            bars << QStringLiteral("%1: %2 to %3")
                        .arg(number(keyAt(shape.points[0].y)), number(valueAt(shape.points[0].x)),
                             number(valueAt(shape.points[1].x)));
        });
        return bars;
    }
    // Bars are recognised by the colours of a default Palette. If the view drew with other
    // colours, these lists would come out empty.
    QStringList confidence() const { return intervals(brisel::chart::Palette{}.confidence); }
    QStringList likelihood() const { return intervals(brisel::chart::Palette{}.likelihood); }
    // The caps of one colour's bars: where they stand.
    QStringList caps(brisel::chart::Colour colour) const {
        QStringList caps;
        eachMark([&](const brisel::chart::Shape& shape) {
            // Upright lines of the colour, inside the clip; the dashed line at M(t+1) is kept out
            // only by having another colour.
            if (shape.kind == brisel::chart::Shape::Kind::line && shape.colour == colour &&
                shape.points[0].x == shape.points[1].x)
                caps << number(valueAt(shape.points[0].x));
        });
        return caps;
    }
    // N as points, "key=value": the dots, then the appropriate models' diamonds; none empty.
    QStringList points() const {
        QStringList dots, diamonds;
        eachMark([&](const brisel::chart::Shape& shape) {
            // A dot's place is the centre of its box, so the size of the dot does not matter.
            if (shape.kind == brisel::chart::Shape::Kind::ellipse) {
                dots << QStringLiteral("%1=%2").arg(
                    number(keyAt(shape.box.top + shape.box.height / 2)),
                    number(valueAt(shape.box.left + shape.box.width / 2)));
            } else if (shape.kind == brisel::chart::Shape::Kind::polygon) {
                // A diamond's centre is put together from two corners: the first, at its top or
                // bottom, has the centre's x, and the second, at its side, has the centre's y.
                diamonds << QStringLiteral("%1=%2").arg(number(keyAt(shape.points[1].y)),
                                                        number(valueAt(shape.points[0].x)));
            }
        });
        QStringList points;
        // One string per kind of mark, not per point. A chart without an appropriate model gives a
        // single string, with no empty one beside it.
        for (const QStringList& group : {dots, diamonds})
            if (!group.isEmpty()) points << group.join(' ');
        // Puts the string with the lowest first key in front, whichever kind it is: "0=181 1=204
        // 3=211" comes before "2=219".
        points.sort();
        return points;
    }
    // Where the dashed line at M(t+1) stands; NaN when there is none.
    double animalsCapturedLine() const {
        // NaN cannot be mistaken for a value of the axis, whereas 0 could be one. Tests ask for it
        // with std::isnan, as NaN equals nothing.
        double x = std::nan("");
        eachMark([&](const brisel::chart::Shape& shape) {
            // The dash alone marks the line; if several were dashed, the last one drawn would be
            // given.
            if (shape.kind == brisel::chart::Shape::Kind::line && shape.dashed)
                x = valueAt(shape.points[0].x);
        });
        return x;
    }
};

Drawn drawnBy(const ResultsWindow* window) {
    const brisel::qt::ChartView* view = shownView(window);
    // Records with the text widths of the Qt chart, so that labels take the room they take on
    // screen and the plot lands in the same place.
    brisel::chart::RecordingSurface surface(brisel::qt::chartTextWidth);
    // A copy of the view's frame. Setting its top to 0 and its visible height to infinity undoes
    // scrolling and makes drawPicture draw the rows out of sight too, while the view itself stays
    // as it is.
    brisel::chart::Frame frame = view->frame();
    frame.top = 0;
    frame.visible = std::numeric_limits<double>::infinity();
    brisel::chart::drawPicture(surface, view->charts(), frame);
    Drawn drawn;
    drawn.shapes = std::move(surface.shapes);
    for (const brisel::chart::Shape& shape : drawn.shapes) {
        // The first clip is taken as the plot; the search stops there, so later clips would not
        // change it.
        if (shape.kind != brisel::chart::Shape::Kind::clip) continue;
        drawn.plot = shape.box;
        break;
    }
    // These are the view's charts, whose first is that of the chosen tab, while window->charts()
    // holds all the sections. After a tab change, drawnBy must be called again.
    if (!view->charts().empty()) {
        drawn.axis = view->charts()[0].axis;
        drawn.rows = view->charts()[0].rows.size();
    }
    return drawn;
}

// What the results window shows for a listing file: its table, each row with the listing's
// facts.
std::vector<brisel::chart::Chart> chartsOfListing(const QString& path) {
    // Goes from the listing to the charts through the library alone, with no window or form. That
    // makes it an independent yardstick for what the window saves.
    const std::string listing = readFile(path).toStdString();
    return brisel::chart::chartsOf(brisel::results::readTable(
        brisel::table::convertListing(listing).table, brisel::results::listingRows(listing)));
}

}  // namespace

// Each test, and each data row, gets a main window of its own from init(), which cleanup()
// destroys along with its results window. The application object and the folder are shared by the
// whole run, so tests may not rely on the clipboard or on files being fresh. Dialogs block the
// click that opens them: whatever answers a dialog or box is set up before that click.
class ResultsWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before the form, which is given a pointer to it, so that it is destroyed after the
    // form.
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
    // Lives as long as the whole run and is not emptied between tests. A name used by two tests
    // would bring up the replace question in the second.
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Sends a mouse event in place of calling a slot, so a disabled button does nothing, as for a
    // user.
    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void click(const TControl* button) { click(of(button)); }

    void load(const QString& fileName) {
        // The name is handed over first because the click returns only once the dialog has closed.
        // The other order would leave the dialog open with nobody to answer.
        brisel::dialogs::typeIntoFileDialog(fileName);
        click(m_form->B_LoadFile);
    }

    void run(const QString& command) {
        if (command == "load") {
            load(example);
        } else if (command == "cancel") {
            brisel::dialogs::cancelFileDialog();
            click(m_form->B_LoadFile);
        } else if (command == "paste") {
            // The clipboard takes ownership of the data, so it is not deleted here. The text is no
            // listing, which lets the tests see what a paste does without any estimates.
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/plain"), "pasted\r\n");
            QApplication::clipboard()->setMimeData(data);
            click(m_form->B_Paste);
        } else if (command == "create") {
            click(m_form->B_Create);
        } else if (command == "save") {
            brisel::dialogs::typeIntoFileDialog(path("table.brs"));
            click(m_form->B_SaveTable);
        } else if (command == "copy") {
            click(m_form->B_CopyClip);
        } else {
            // QFAIL marks the test as failed but returns only from this helper; the calling test
            // goes on to its next line.
            QFAIL(qPrintable("unknown command " + command));
        }
    }

    // Null when no results window exists. The search covers hidden windows too, as topLevelWidgets
    // lists them along with the shown ones.
    static ResultsWindow* resultsWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<ResultsWindow*>(widget)) return window;
        return nullptr;
    }

    // Counts hidden windows as well, so a count of 0 means the window was destroyed and not merely
    // closed.
    static int resultsWindowCount() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<ResultsWindow*>(widget)) ++count;
        return count;
    }

    // Loads the example, creates its table and opens the results window.
    ResultsWindow* openExample() {
        // The order matters: the results button is disabled until a table has been created, and a
        // click on it before that would open nothing. Callers check the result for null.
        load(example);
        click(m_form->B_Create);
        click(m_form->B_Results);
        return resultsWindow();
    }

    // Several tests hold on to this model while the table is edited, loaded or emptied. They rely
    // on the window refilling the one model and not setting a new one.
    static QAbstractItemModel* rowsOf(const ResultsWindow* window) {
        return window->findChild<QTableView*>(QStringLiteral("estimatesTable"))->model();
    }

    // Finds a button by object name, not by caption. A wrong name gives null, which click() does
    // not check for.
    static QPushButton* button(const ResultsWindow* window, const char* name) {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    static QStringList labelsOf(const QAbstractItemModel* rows) {
        QStringList labels;
        for (int row = 0; row < rows->rowCount(); ++row) labels << displayed(rows, row, 0);
        return labels;
    }

private Q_SLOTS:
    void initTestCase() {
        // Native dialogs have no child widgets to find, so the helpers that type into the file
        // dialog and press its buttons need Qt's own.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        m_application = std::make_unique<TApplication>();
        m_application->initialize();
        // Error boxes are expected to carry this title as their caption.
        m_application->setTitle("Brisel");
        QVERIFY(m_folder.isValid());
    }

    void init() {
        m_form = std::make_unique<TForm1>(m_application.get());
        m_form->show();
        // Keyboard focus goes only to widgets of the active window, so tests that type or press
        // Tab need the form active before they start.
        QApplication::setActiveWindow(of(m_form.get()));
        QVERIFY(QTest::qWaitForWindowActive(of(m_form.get())));
    }

    void cleanup() {
        // The form goes first and the count follows: the results window has to be destroyed
        // together with the form, or it would be found by the next test.
        m_form.reset();
        QCOMPARE(resultsWindowCount(), 0);
    }

    void buttonSitsBetweenSaveTableAndExitInTheSaveTableFont() {
        QPushButton* chart = of(m_form->B_Results);
        QCOMPARE(chart->text(), QStringLiteral("Chart and Export"));
        // 604, 568, 120 x 65 at 120 ppi, on a 96 ppi layout.
        for (const QSize size : {of(m_form.get())->size(), QSize(1400, 1000)}) {
            // The first pass sets the size the form already has; the second, much larger, shows
            // that the button stays in place when the window grows.
            of(m_form.get())->resize(size);
            // The design's numbers times 96 / 120 = 0.8: 604 gives 483.2, 568 gives 454.4, 120
            // gives 96 and 65 gives 52, rounded to whole pixels.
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
        // Each row's commands start from a new form, so a row spells out all the steps that lead
        // to its state.
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("at start") << QStringList{} << false;
        QTest::addRow("load") << QStringList{"load"} << false;
        QTest::addRow("paste") << QStringList{"paste"} << false;
        QTest::addRow("load, create") << QStringList{"load", "create"} << true;
        QTest::addRow("create, save") << QStringList{"load", "create", "save"} << true;
        QTest::addRow("create, copy") << QStringList{"load", "create", "copy"} << true;
        QTest::addRow("create, load") << QStringList{"load", "create", "load"} << false;
        // A cancelled dialog must leave things alone, unlike the row above it, where a finished
        // load takes the table's buttons back to disabled.
        QTest::addRow("create, cancelled load") << QStringList{"load", "create", "cancel"} << true;
        // A paste empties the table but leaves "Save Table" as it was.
        QTest::addRow("create, paste") << QStringList{"load", "create", "paste"} << true;
        // Creating from text without any analysis still enables both buttons, so the results
        // window must cope with a table that has no estimate rows.
        QTest::addRow("paste, create") << QStringList{"paste", "create"} << true;
    }

    void buttonIsEnabledExactlyWhenSaveTableIs() {
        QFETCH(QStringList, commands);
        QFETCH(bool, enabled);
        for (const QString& command : commands) run(command);
        QCOMPARE(m_form->B_Results->enabled(), enabled);
        // Compared with the other button directly as well, so the pair must agree even if the
        // expected value in a row were changed.
        QCOMPARE(m_form->B_Results->enabled(), m_form->B_SaveTable->enabled());
    }

    void tabGoesFromSaveTableToTheButtonAndOnToTheLogArea() {
        run("load");
        run("create");
        // A closed dialog may leave no window active; the user clicks back into the window.
        QApplication::setActiveWindow(of(m_form.get()));
        QVERIFY(QTest::qWaitForWindowActive(of(m_form.get())));
        m_form->B_SaveTable->setFocus();
        // Focus may arrive with a later event, hence the retry. The Tab keys after it are sent to
        // whichever widget has the focus, so it must have settled.
        QTRY_COMPARE(QApplication::focusWidget(), of(m_form->B_SaveTable));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), of(m_form->B_Results));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), of(m_form->M_Log));
    }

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
            // The blank after "M(th)" belongs to the match. In this example the appropriate model
            // is M(th), and its one row is the only one to be bold.
            const bool appropriate = expected[row][0].startsWith("M(th) ");
            for (int column = 0; column < 7; ++column) {
                // The window keeps the blanks of a cell, as in "192 ", while the expected cells
                // had theirs cut, so both sides must be trimmed to compare.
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
        // Count and pointer are both needed: the count rules out a second window, and the pointer
        // rules out that the first was replaced by another.
        QCOMPARE(resultsWindowCount(), 1);
        QCOMPARE(resultsWindow(), window);
    }

    void chartDrawsEachModelWhereItsNumbersSay() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QVERIFY(shownView(window));
        // One recording serves all the checks below, so they speak of the same drawing.
        const Drawn drawn = drawnBy(window);

        // One line per model in table order, the first on top.
        QStringList models;
        for (const QStringList& row : estimateRowsOf(exampleTable())) models << row[0];
        QCOMPARE(drawn.labels(), models);

        // Each entry is the row's key and its two bounds, read back from pixels. The last row
        // reaches 1046, far beyond the others, so the axis has to make room for it.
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
        // Strict on both sides: neither the line at 173 nor the highest bound, 1046, may fall on
        // the edge of the plot.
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
        // The layout follows the resize through events, hence the retry. Of the 300 pixels added
        // more than 200 must reach the chart, which leaves some for the table beside it.
        QTRY_VERIFY(shownView(window)->width() > viewWidth + 200);
        const brisel::chart::Rect after = drawnBy(window).plot;
        QVERIFY(after.width > before.width + 200);
        QVERIFY(after.height > before.height + 100);
    }

    void savesEachFormatAndReadsItBack_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("filter");  // file type chosen in the dialog; -1 leaves the first
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("format");
        // Typed without a suffix, so the dialog or the window has to add the one for the format.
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
        // A filter of 0 goes through the dialog's type list without changing it, where -1 does not
        // touch the list. The suffix typed decides the format over the type shown.
        QTest::addRow("chart, the name's .svg over PNG chosen")
            << "saveChartButton" << 0 << "named.svg"
            << "named.svg"
            << "svg";
        // The suffix is matched without regard to case, and the file keeps the name as it was
        // typed.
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
        QTemporaryDir folder;
        const QString target = folder.filePath(written);
        // Set up before the click, to count the message boxes that come up during the save.
        MessageBoxWatcher errors;
        if (filter < 0) {
            brisel::dialogs::typeIntoFileDialog(folder.filePath(typed));
        } else {
            chooseTypeAndName(filter, folder.filePath(typed));
        }
        click(button(window, command.toLatin1().constData()));
        QCOMPARE(errors.count(), 0);
        const QByteArray bytes = readFile(target);
        // readFile gives "<unreadable>" for a file it cannot read, which tells a missing file from
        // an empty one.
        QVERIFY2(bytes != "<unreadable>", qPrintable(target + " was not written"));
        // Exactly one file may be there. A temporary file left behind, or a doubled suffix such as
        // named.svg.png, would show up here.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});

        const QList<QStringList> rows = estimateRowsOf(exampleTable());
        QStringList models, estimates, upperBounds;
        for (const QStringList& row : rows) {
            models << row[0];
            estimates << row[1];
            upperBounds << row[4];
        }
        // The size follows from the charts and not from the window on screen, so the checks below
        // hold whatever size the window has.
        const QSize chartSize = brisel::qt::exportSize(window->charts());
        if (format == "xlsx") {
            // A workbook is a ZIP archive, and those begin with the letters PK.
            QVERIFY(bytes.startsWith("PK"));
            const std::string listing = readFile(example).toStdString();
            // The expected bytes are built directly from the stored table. That they are equal
            // also means that nothing in a workbook may change from run to run, such as the time
            // of writing.
            const std::string expected = brisel::results::workbookBytes(
                {{"chipmunks", brisel::results::readTable(exampleTable().toStdString(),
                                                          brisel::results::listingRows(listing))}});
            QCOMPARE(bytes, QByteArray::fromStdString(expected));
            // An independent reader gives the numbers back as numbers.
            const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
            // The skip stands after the comparison of bytes, so that check runs even on a machine
            // without an office program.
            if (office.isEmpty()) QSKIP("no soffice to read the workbook back");
            QProcess convert;
            // A profile folder of its own keeps the conversion apart from the user's settings and
            // from an office program already running, which could otherwise take over the call.
            convert.start(
                office, {"-env:UserInstallation=file://" + folder.filePath("profile"), "--headless",
                         "--convert-to", "csv", "--outdir", folder.filePath("back"), target});
            // Allows two minutes, since the office program has to set up its new profile on this
            // first start.
            QVERIFY(convert.waitForFinished(120000));
            // The converter names its output after the input, so results.xlsx becomes results.csv
            // in the folder "back".
            const QList<QStringList> back =
                readCsv(QString::fromUtf8(readFile(folder.filePath("back/results.csv"))));
            QCOMPARE(csvColumn(back, "Label"), models);
            QCOMPARE(csvColumn(back, "N"), estimates);
            QCOMPARE(csvColumn(back, "95% CI upper"), upperBounds);
            // The listing's name is the loaded file's name without folder and suffix, repeated on
            // each row.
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
            // The picture has two pixels for each unit of the layout in both directions.
            QCOMPARE(image.size(), chartSize * 2);
            // PNG stores whole dots per metre: 192 per inch is 7559.06, kept as 7559, which gives
            // 191.999 back, hence the rounding. 192 is twice 96, so the doubled picture prints at
            // the layout's size.
            QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 192);
        } else if (format == "svg") {
            QSvgRenderer drawing(bytes);
            QVERIFY(drawing.isValid());
            QCOMPARE(drawing.viewBox().size(), chartSize);
            // Finding the label in the file's bytes shows that it was written as text that can be
            // searched, not as outlines.
            QVERIFY(bytes.contains("M(th) of Chao, Lee and Jeng (1992)."));
        } else if (format == "pdf") {
            QVERIFY(bytes.startsWith("%PDF-1."));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
            // The blank at the end of the pattern matters: without it the page tree's "/Type
            // /Pages" would be counted too. The page size below is the layout's in pixels times 72
            // / 96 = 0.75, so a width of 800 would read 600.00.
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
        // Compared byte for byte with a picture made without any window, so the window's size,
        // scroll position and chosen tab may not leave a trace in the file.
        QCOMPARE(
            readFile(path("window-chart.png")),
            brisel::qt::chartFileBytes(chartsOfListing(example), brisel::qt::ChartFormat::png));
    }

    void copyChartPutsTheChartImageOnTheClipboard() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        // Cleared first, so that an image left by an earlier test cannot pass for this one.
        QApplication::clipboard()->clear();
        MessageBoxWatcher errors;
        click(button(window, "copyChartButton"));
        QCOMPARE(errors.count(), 0);
        const QImage image = QApplication::clipboard()->image();
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), brisel::qt::exportSize(window->charts()) * 2);
        // Not blank: the bars are drawn in their blue.
        bool blue = false;
        // Steps of two are enough in a picture of double size. The comparison is exact, so it
        // needs a pixel wholly inside a bar and not one blended at an edge.
        for (int y = 0; y < image.height() && !blue; y += 2)
            for (int x = 0; x < image.width() && !blue; x += 2)
                blue = image.pixelColor(x, y) == QColor(0x00, 0x72, 0xB2);
        QVERIFY(blue);
    }

    void failedSavesShowOneBoxAsTheMainWindowDoes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // "@" stands for the test's folder
        // Three commands with three faults each make nine data rows. The suffix belongs to the
        // command, so the fault is in the place written to and not in the format.
        for (const char* command : {"saveWorkbookButton", "saveCsvButton", "saveChartButton"}) {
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
        // Done here because the folder is made anew for each data row and its name is not known
        // when the rows are set up.
        message.replace('@', folder.path());
        // A plain file where the path needs a folder: "file/out.csv" then fails with "Not a
        // directory".
        QVERIFY(writeFile(folder.filePath("file"), "a file, not a folder"));
        // Only the names beginning with "full" need the link. For "missing/out" and "file/out" it
        // cannot be made, having no folder to stand in, and the second half of the condition
        // accepts that.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder.filePath(name)) ||
                !name.startsWith("full"));
        ResultsWindow* window = openExample();
        QVERIFY(window);
        // Also answers Yes should the dialog ask about replacing the link, which exists before the
        // save.
        BoxAnswerer boxes;
        brisel::dialogs::typeIntoFileDialog(folder.filePath(name));
        click(button(window, command.toLatin1().constData()));
        QTRY_COMPARE(boxes.texts, QStringList{message});
        QCOMPARE(boxes.title, QStringLiteral("Brisel"));
        QCOMPARE(boxes.icon, int(QMessageBox::Critical));
        // The file that stood in the way must be untouched by the failed save.
        QCOMPARE(readFile(folder.filePath("file")), QByteArray("a file, not a folder"));
        // The window goes on: the same save to a good name works, and shows nothing.
        brisel::dialogs::typeIntoFileDialog(folder.filePath("good-" + QFileInfo(name).fileName()));
        // Only the last part of the name is used, as in "good-out.csv", so the file lands in the
        // folder itself, where writing works.
        click(button(window, command.toLatin1().constData()));
        QVERIFY(readFile(folder.filePath("good-" + QFileInfo(name).fileName())).size() > 0);
        // Five of the answerer's ticks, so that a box coming up late would still be counted below.
        QTest::qWait(50);
        QCOMPARE(boxes.texts.size(), 1);
    }

    // A thousand rows: readable rows that scroll on screen, SVG and PDF of every row, and a PNG
    // or a copy refused, the save saying so before it asks for a name.
    void aThousandRowsScrollAndSaveAsSvgOrPdf() {
        // The load and the create are there to enable the button; the table they make is then
        // overwritten with the thousand rows.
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
        // The scroll range is the height of the content less that of the view, so 1000 rows of 18
        // pixels must leave more than 18000 less the view's height. Retried because the range is
        // set with the layout.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 1000 * 18 - view->height());
        // drawnBy covers all the rows, scrolled or not, so the height of its plot divided by 1000
        // is the height of one row.
        QVERIFY(drawnBy(window).plot.height / 1000 >= 18);
        // Scrolled to its end, the view draws its last rows, and those only.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // Recorded through drawOn, which draws just what the view shows at its scroll position;
        // drawnBy would give all the rows.
        brisel::chart::RecordingSurface shown(brisel::qt::chartTextWidth);
        view->drawOn(shown);
        QStringList labels;
        for (const brisel::chart::Shape& shape : shown.shapes)
            if (shape.anchor == brisel::chart::Anchor::end)
                labels << QString::fromStdString(shape.text);
        QVERIFY(labels.contains("M(o) of run 999."));
        // A view 400 high has room for 400 / 18 = 22 rows, and the 4 allow for rows cut at the
        // edges. Drawing all 1000 each time would fail here.
        QVERIFY(labels.size() < view->height() / 18 + 4);

        BoxAnswerer boxes;
        QApplication::clipboard()->clear();
        // Refused with a box in place of a picture; the empty clipboard checked below shows that
        // nothing was put there.
        click(button(window, "copyChartButton"));
        QTRY_COMPARE(boxes.texts,
                     QStringList{"The chart has too many rows for a PNG picture (at most 876); "
                                 "save it as SVG or PDF."});
        QVERIFY(QApplication::clipboard()->image().isNull());

        // The box comes first; the dialog then offers SVG (first) and PDF.
        QStringList types;
        // This helper waits past the message box, which `boxes` answers, and then acts on the
        // dialog. Capturing `types` by reference holds because the click below returns after the
        // dialog has closed.
        whenFileDialog([&types, this](QFileDialog* dialog) {
            types = dialog->nameFilters();
            dialog->selectFile(path("tall"));
            // QFileDialog::accept is protected, so it is called by name as a slot.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        click(button(window, "saveChartButton"));
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts[1],
                 QStringLiteral("The chart has 1000 rows, more than a PNG picture holds (at most "
                                "876). It can be saved as SVG or PDF."));
        QCOMPARE(types, QStringList({"SVG drawing (*.svg)", "PDF document (*.pdf)"}));
        // "tall" was typed without a suffix and became tall.svg, from SVG being the first type
        // offered.
        QSvgRenderer drawing(readFile(path("tall.svg")));
        QVERIFY(drawing.isValid());
        QCOMPARE(drawing.viewBox().size(), brisel::qt::exportSize(window->charts()));
        QVERIFY(readFile(path("tall.svg")).contains("M(o) of run 999."));

        // The notice about the row count comes up before this dialog as well and adds a third text
        // to the boxes.
        brisel::dialogs::typeIntoFileDialog(path("tall.pdf"));
        click(button(window, "saveChartButton"));
        QVERIFY(readFile(path("tall.pdf")).startsWith("%PDF-1."));
        // A PNG named anyway is refused with the reason.
        brisel::dialogs::typeIntoFileDialog(path("tall.png"));
        click(button(window, "saveChartButton"));
        // The five texts are the refused copy, one notice for each of the three saves, and last
        // the refusal of the PNG. That last one has the same words as the refused copy, hence
        // index 4 against index 0.
        QTRY_COMPARE(boxes.texts.size(), 5);
        QCOMPARE(boxes.texts[4], boxes.texts[0]);
        QVERIFY(!QFileInfo::exists(path("tall.png")));
    }

    void aSaveOverAnExistingFileAsksAndReplacesIt() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        // Longer than nothing on purpose: a file that was written over without being replaced
        // could keep a tail of the old text.
        QVERIFY(writeFile(path("old.csv"), "old content, much longer than nothing at all\r\n"));
        BoxAnswerer boxes;
        brisel::dialogs::typeIntoFileDialog(path("old.csv"));
        click(button(window, "saveCsvButton"));
        QTRY_VERIFY(readFile(path("old.csv")).startsWith("Listing,"));
        // The replace question is answered but not recorded, so an empty list means that no error
        // box appeared.
        QCOMPARE(boxes.texts, QStringList());
    }

    void followsEditsOfTheTableArea() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        const QAbstractItemModel* rows = rowsOf(window);
        QCOMPARE(rows->rowCount(), 9);
        TMemo* table = m_form->M_Table;
        // The results window has just been opened over the main one, which must be active again
        // before keys reach its table area.
        QApplication::setActiveWindow(of(m_form.get()));
        table->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(of(table)));

        // Typed into the N of M(o): "192x" is no number.
        const int line = 9;
        QCOMPARE(QByteArray::fromStdString(table->Lines->get(line)).left(4), QByteArray("M(o)"));
        // The text up to and including "192" is 26 characters long, so the cursor stands at column
        // 26, between the number and the blank after it. The key then makes "192x ".
        of(table)->setCursorPosition(
            line, static_cast<int>(std::string("M(o) of the Monograph.\t192").size()));
        QTest::keyClick(of(table), Qt::Key_X);
        QTRY_COMPARE(displayed(rows, 0, 1), QStringLiteral("192x "));
        QVERIFY(fontOf(rows, 0, 1).italic());
        QCOMPARE(displayed(rows, 0, 1, Qt::ToolTipRole),
                 QStringLiteral("Not a number: shown as the table holds it"));
        // A cell that does not parse leaves N empty and not 0, so the chart has no point to draw
        // for it.
        QVERIFY(!window->charts()[0].rows[0].n);

        // The M(th) line deleted by the keyboard: its row and its highlight go.
        of(table)->setCursorPosition(line + 6, 0);
        QTest::keyClick(of(table), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(of(table), Qt::Key_Delete);
        QTRY_COMPARE(rows->rowCount(), 8);
        QVERIFY(!labelsOf(rows).join('|').contains("M(th)"));
        // With the appropriate model's only row gone, the highlight may not move to another row.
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
        // The results button is not clicked again in this test: the open window has to follow the
        // main window by itself.
        load(QStringLiteral(BRISEL_TEST_DATA "/voles-noisy.txt"));
        // Compared at once and without a retry, so the window must be up to date by the time the
        // load has returned. The same goes for the create and the paste below.
        QCOMPARE(rows->rowCount(), 0);
        QVERIFY(window->isVisible());
        click(m_form->B_Create);
        // Here the expected rows are read from the main window's own table area, as the two should
        // show the same table.
        QCOMPARE(rows->rowCount(), estimateRowsOf(bytesOf(m_form->M_Table)).size());
        QCOMPARE(window->charts()[0].animalsCaptured, std::optional<double>(187));
        // Its label of thousands of characters leaves the numbers in view.
        auto* view = window->findChild<QTableView*>(QStringLiteral("estimatesTable"));
        QVERIFY(displayed(rows, rows->rowCount() - 1, 0).size() > 2000);
        // The first column has an upper limit on its width; fitted to a label of over 2000
        // characters, it would push the numbers out of sight.
        QVERIFY(view->columnWidth(0) <= 360);
        run("paste");
        QCOMPARE(rows->rowCount(), 0);
        // An empty table still has one chart, without rows, so `charts()[0]` may be used here even
        // when there is nothing to draw.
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
        // Writes a model-selection block naming `model` as the appropriate one, then the header
        // its rows follow. The lambda refers to `separator` and `header`, so it is usable only
        // while they exist.
        auto section = [&](const char* model) {
            return separator +
                   "\r\n Model selection criteria.\r\n\r\n Model\tM(o)\tM(h)\r\n "
                   "Criteria\t0.5\t1.00\r\n Appropriate model probably is " +
                   model + "\r\n\r\n" + separator + "\r\n" + header;
        };
        // Two sections with one oddity each kind: a note before the first header, a cell of words
        // where N should be, and a note between rows.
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
        // Italic and bold mean different things and may meet in one cell: italic for text in a
        // number's place, bold for a row of the appropriate model, here M(h).
        QVERIFY(fontOf(rows, 2, 1).italic());
        QVERIFY(fontOf(rows, 2, 1).bold());
        QVERIFY(rows->data(rows->index(2, 1), Qt::BackgroundRole).isValid());
        // The cell beside it holds a proper number, so the marking is by cell and not by row.
        QVERIFY(!rows->data(rows->index(2, 2), Qt::BackgroundRole).isValid());
        // A line that is no row spans the table, marked.
        auto* view = window->findChild<QTableView*>(QStringLiteral("estimatesTable"));
        QCOMPARE(view->columnSpan(3, 0), 7);
        QCOMPARE(view->columnSpan(0, 0), 7);
        // An ordinary row must keep its single cells; spans set for the notes may not spill over
        // to it.
        QCOMPARE(view->columnSpan(2, 0), 1);
        QVERIFY(fontOf(rows, 3, 0).italic());
        QCOMPARE(displayed(rows, 3, 0, Qt::ToolTipRole),
                 QStringLiteral("Not an estimate row of seven cells: shown as the table holds it"));
        // Each section's rows in a chart of their own.
        auto* tabs = window->findChild<QTabBar*>(QStringLiteral("chartTabs"));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Model selection 1"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Model selection 2"));
        // The notes count as rows in the table but not in the charts: five lines on the left, two
        // and one rows in the charts.
        QCOMPARE(window->charts()[0].rows.size(), std::size_t{2});
        QCOMPARE(window->charts()[0].heading, "Appropriate model: M(h)");
        QVERIFY(window->charts()[0].rows[1].appropriate);
        // The row with "about 120" stays in the chart without a value for N, so the positions of
        // the rows below it do not shift.
        QVERIFY(!window->charts()[0].rows[1].n);
        QCOMPARE(window->charts()[1].rows.size(), std::size_t{1});
        QVERIFY(window->charts()[1].rows[0].appropriate);
        QVERIFY(tabs->isVisible());
        // Picking a row shows its section's chart.
        QCOMPARE(tabs->currentIndex(), 0);
        // An interval whose N is text still stands where its bounds say.
        QCOMPARE(drawnBy(window).confidence(), QStringList({"0: 90 to 110", "1: 100 to 140"}));
        // Table row 4 is the only estimate of the second section. Its chart has that one row, so
        // its key starts at 0 again.
        view->selectRow(4);
        QCOMPARE(tabs->currentIndex(), 1);
        const Drawn second = drawnBy(window);
        QCOMPARE(second.confidence(), QStringList{"0: 280 to 320"});
        QCOMPARE(second.likelihood(), QStringList{"0.28: 279 to 321"});
    }

    // Shows `table` as the table area's text and opens the results window on it.
    ResultsWindow* showTable(const QByteArray& table) {
        // Loading and creating come first because the results button is disabled without a created
        // table. The text set afterwards replaces the table, while the loaded listing stays.
        run("load");
        run("create");
        m_form->M_Table->Lines->setText(table.toStdString());
        click(m_form->B_Results);
        return resultsWindow();
    }

    // Must match the program's header exactly, as rows are looked for below it. Tabs part the
    // seven titles.
    static QByteArray headerRow() {
        return "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
               "likelyhood\r\n";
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
        // The third row is a diamond of its own, so row 2 is missing from the dots and the
        // appropriate model is row 2.
        QCOMPARE(drawnBy(window).points(), QStringList({"0=181 1=204 3=211", "2=219"}));
        tabs->setCurrentIndex(1);
        const Drawn second = drawnBy(window);
        QCOMPARE(Drawn::number(second.animalsCapturedLine()), QStringLiteral("50"));
        // The upper limits matter as much as the lower: had the axis been shared with the first
        // chart, it would reach past 200 and squeeze these values into a corner.
        QVERIFY2(second.axis.low < 50 && second.axis.high > 61 && second.axis.high < 70,
                 qPrintable(QStringLiteral("%1 to %2").arg(second.axis.low).arg(second.axis.high)));
        const QAbstractItemModel* rows = rowsOf(window);
        QCOMPARE(displayed(rows, 2, 0), QStringLiteral(" Chao, Lee, and Jeng (1992)."));
        QVERIFY(fontOf(rows, 2, 0).bold());
        QCOMPARE(displayed(rows, 2, 0, Qt::ToolTipRole),
                 QStringLiteral("The appropriate model of its model-selection section"));
        // Both M(h) estimators of the second section are highlighted, since the mark goes by model
        // and a model may have several rows.
        for (const int row : {5, 6}) QVERIFY(fontOf(rows, row, 0).bold());
        // Rows 1 and 3 are M(h) too, but in the first section, where M(th) was chosen, so the
        // choice of one section may not reach into another.
        for (const int row : {0, 1, 3, 4, 7}) QVERIFY(!fontOf(rows, row, 0).bold());

        // The CSV names each row's model and M(t+1).
        brisel::dialogs::typeIntoFileDialog(path("two.csv"));
        click(button(window, "saveCsvButton"));
        const QList<QStringList> back = readCsv(QString::fromUtf8(readFile(path("two.csv"))));
        // The third entry is M(th) although that row's label gives only the authors' names.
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
        // The third row has no lower bound, so its bar starts at N and runs from 300 to 320. In
        // the first two rows N lies outside, and the bar is still drawn from 212 to 259 without
        // being stretched to N.
        QCOMPARE(drawn.confidence(),
                 QStringList({"0: 212 to 259", "1: 212 to 259", "2: 300 to 320"}));
        QCOMPARE(drawn.likelihood(), QStringList{"0.28: 210 to 261"});
        // One string holds all the points: the table has no model-selection block, so no row is an
        // appropriate model drawn as a diamond.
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
        // The axis has to hold 6000, the largest of the ordinary values, yet stay below 7000. The
        // values 1e301 and 9e307 are thus left out of its range.
        QVERIFY2(drawn.axis.low < 198 && drawn.axis.high > 6000 && drawn.axis.high < 7000,
                 qPrintable(QStringLiteral("%1 to %2").arg(drawn.axis.low).arg(drawn.axis.high)));
        // Row 1 is missing because its N of 1e300 is not drawn. Row 2 keeps its point, since only
        // its upper bound is out of range.
        QCOMPARE(drawn.points(), QStringList{"0=218 2=230 3=5000"});
        // Grabs what is really painted on screen, as a recording cannot show whether the painter
        // copes with the coordinates it is given.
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
        // "many" and "(approx.)" make a row that is there but has no number in it, which calls for
        // another note than an empty table.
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
        // Both point into `drawn.shapes` and hold only as long as `drawn` does.
        const brisel::chart::Shape* text = nullptr;
        const brisel::chart::Shape* axis = nullptr;
        for (const brisel::chart::Shape& shape : drawn.shapes) {
            if (shape.kind == brisel::chart::Shape::Kind::text && shape.text == note.toStdString())
                text = &shape;
            // The first line drawn is taken for the axis, and its two ends give the left and right
            // of the plot below.
            if (shape.kind == brisel::chart::Shape::Kind::line && !axis) axis = &shape;
        }
        QVERIFY(text && axis);
        QCOMPARE(text->anchor, brisel::chart::Anchor::middle);
        const double width = brisel::qt::chartTextWidth(text->text, text->font);
        const double left = axis->points[0].x, right = axis->points[1].x;
        const double centre = text->points[0].x;
        // The plot keeps more than three quarters of the view's width, so an empty chart does not
        // shrink to fit its note.
        QVERIFY(right - left > view->width() * 3 / 4);
        // Off the middle by less than a twentieth of the width: in a view 600 wide, the centre
        // must lie less than 30 from 300.
        QVERIFY(std::abs(centre - view->width() / 2.0) < view->width() / 20.0);
        QVERIFY(centre - width / 2 > left && centre + width / 2 < right);
        // y grows downwards, so a smaller y puts the note above the axis.
        QVERIFY(text->points[0].y < axis->points[0].y);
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
        // The bound of 12 ends the loop if the focus gets caught somewhere and does not come back
        // to the table.
        for (int step = 0; step < 12; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == table) break;
            reached << focus->objectName();
        }
        for (const char* name :
             {"saveWorkbookButton", "saveCsvButton", "saveChartButton", "copyChartButton"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)), qPrintable(reached.join(',')));
        // Tells a full round, ended by the break, from one in which the steps ran out.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
        // Backwards from the table leaves it too.
        QTest::keyClick(table, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != table);

        button(window, "copyChartButton")->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(button(window, "copyChartButton"), Qt::Key_Space);
        // The clipboard was emptied just before, so an image in it can only come from the key
        // press. The copy may follow the press with a delay, hence the retry.
        QTRY_VERIFY(!QApplication::clipboard()->image().isNull());
    }

    // A pasted listing is named "-" in the exports; the files offered start with "results".
    void aPastedListingIsNamedDash() {
        // The same text as the loaded example, but without a file name, which leaves nothing to
        // call the listing by.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain"), readFile(example));
        QApplication::clipboard()->setMimeData(data);
        click(m_form->B_Paste);
        click(m_form->B_Create);
        click(m_form->B_Results);
        ResultsWindow* window = resultsWindow();
        QVERIFY(window);
        QString offered;
        // The name the dialog offers is stored in `offered` before the path is typed over it; it
        // can be read once the click has returned.
        brisel::dialogs::typeIntoFileDialog(path("pasted.csv"), &offered);
        click(button(window, "saveCsvButton"));
        QCOMPARE(offered, QStringLiteral("results.csv"));
        const QList<QStringList> back = readCsv(QString::fromUtf8(readFile(path("pasted.csv"))));
        QCOMPARE(csvColumn(back, "Listing"), QStringList(9, "-"));
        // The pasted listing still gives each row its M(t+1).
        QCOMPARE(csvColumn(back, "M(t+1)"), QStringList(9, "173"));
    }

    void closesWithTheMainWindow() {
        ResultsWindow* window = openExample();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_form->close();
        // Checked straight after the close and without a retry, so the window has to be hidden
        // before close() returns.
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(ResultsWindowTest)
#include "tst_results_window.moc"
