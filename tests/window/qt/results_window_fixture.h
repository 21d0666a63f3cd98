// SPDX-License-Identifier: GPL-3.0-or-later
// What the results window's test programs share: the main window that opens the results window,
// driven as a user would, and probes of what the results window shows: its rows, its chart as
// drawn, and a table read back from CSV.
#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "briselmain.h"
#include "chart/recording_surface.h"
#include "dialog_driver.h"
#include "platform/qt/qt_chart_view.h"
#include "platform/qt/qt_results_window.h"
#include "platform/qt/qt_widgets.h"
#include "resultsview/chart.h"
#include "window_probe.h"

// The names the tests use unqualified.
using brisel::dialogs::MessageBoxWatcher;
using brisel::qt::of;
using brisel::qt::ResultsWindow;
using namespace brisel::probe;

namespace brisel::probe {

/// The example listing, and the table that Create Table makes of it.
extern const QString example;
QByteArray exampleTable();

/// The estimate rows of a table, read plainly: the lines of seven cells below a header row, each
/// cell without its blanks.
QList<QStringList> estimateRowsOf(const QByteArray& table);

/// A CSV text read by RFC 4180: fields in double quotes may hold commas, quotes doubled and line
/// breaks.
QList<QStringList> readCsv(const QString& text);

/// The column of a table read from CSV, by its header.
QStringList csvColumn(const QList<QStringList>& records, const QString& title);

/// A cell of the results window's rows: its text, its font, whether it stands right-aligned.
QString displayed(const QAbstractItemModel* model, int row, int column, int role = Qt::DisplayRole);
QFont fontOf(const QAbstractItemModel* model, int row, int column);
bool rightAligned(const QAbstractItemModel* model, int row, int column);

/// The chart's view, showing the chart of the tab chosen.
brisel::qt::ChartView* shownView(const ResultsWindow* window);

// What the chart view draws, all of its rows at its size, read back into rows and values: the
// shapes inside the plot's clip are its marks.
struct Drawn {
    std::vector<brisel::chart::Shape> shapes;
    brisel::chart::Rect plot;
    brisel::chart::Axis axis;
    std::size_t rows = 0;

    double valueAt(double x) const {
        return axis.low + (x - plot.left) / plot.width * (axis.high - axis.low);
    }
    // The row a place is on, counted from 0 at the top row's line.
    double keyAt(double y) const { return (y - plot.top) / (plot.height / rows) - 0.5; }
    static QString number(double value) {
        return QString::number(std::abs(value) < 1e-9 ? 0 : value, 'g', 6);
    }

    template <typename Visit>
    void eachMark(Visit visit) const {
        bool inPlot = false;
        for (const brisel::chart::Shape& shape : shapes) {
            if (shape.kind == brisel::chart::Shape::Kind::clip) inPlot = true;
            if (shape.kind == brisel::chart::Shape::Kind::unclip) inPlot = false;
            if (inPlot) visit(shape);
        }
    }
    // The row labels, top to bottom.
    QStringList labels() const {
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
            if (shape.kind != brisel::chart::Shape::Kind::line || shape.colour != colour ||
                shape.points[0].y != shape.points[1].y)
                return;
            bars << QStringLiteral("%1: %2 to %3")
                        .arg(number(keyAt(shape.points[0].y)), number(valueAt(shape.points[0].x)),
                             number(valueAt(shape.points[1].x)));
        });
        return bars;
    }
    QStringList confidence() const { return intervals(brisel::chart::Palette{}.confidence); }
    QStringList likelihood() const { return intervals(brisel::chart::Palette{}.likelihood); }
    // The caps of one colour's bars: where they stand.
    QStringList caps(brisel::chart::Colour colour) const {
        QStringList caps;
        eachMark([&](const brisel::chart::Shape& shape) {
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
            if (shape.kind == brisel::chart::Shape::Kind::ellipse) {
                dots << QStringLiteral("%1=%2").arg(
                    number(keyAt(shape.box.top + shape.box.height / 2)),
                    number(valueAt(shape.box.left + shape.box.width / 2)));
            } else if (shape.kind == brisel::chart::Shape::Kind::polygon) {
                diamonds << QStringLiteral("%1=%2").arg(number(keyAt(shape.points[1].y)),
                                                        number(valueAt(shape.points[0].x)));
            }
        });
        QStringList points;
        for (const QStringList& group : {dots, diamonds})
            if (!group.isEmpty()) points << group.join(' ');
        points.sort();
        return points;
    }
    // Where the dashed line at M(t+1) stands; NaN when there is none.
    double animalsCapturedLine() const {
        double x = std::nan("");
        eachMark([&](const brisel::chart::Shape& shape) {
            if (shape.kind == brisel::chart::Shape::Kind::line && shape.dashed)
                x = valueAt(shape.points[0].x);
        });
        return x;
    }
};

/// What the chart view of `window` draws.
Drawn drawnBy(const ResultsWindow* window);

}  // namespace brisel::probe

/// The main window, new for each test, from which the results window opens; each test program's
/// class derives from it.
class ResultsWindowFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }

    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void click(const TControl* button) { click(of(button)); }

    void load(const QString& fileName) {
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
            QFAIL(qPrintable("unknown command " + command));
        }
    }

    static ResultsWindow* resultsWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<ResultsWindow*>(widget)) return window;
        return nullptr;
    }

    static int resultsWindowCount() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<ResultsWindow*>(widget)) ++count;
        return count;
    }

    // Loads the example, creates its table and opens the results window.
    ResultsWindow* openExample() {
        load(example);
        click(m_form->B_Create);
        click(m_form->B_Results);
        return resultsWindow();
    }

    static QAbstractItemModel* rowsOf(const ResultsWindow* window) {
        return window->findChild<QTableView*>(QStringLiteral("estimatesTable"))->model();
    }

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
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        m_application = std::make_unique<TApplication>();
        m_application->initialize();
        m_application->setTitle("Brisel");
        QVERIFY(m_folder.isValid());
    }

    void init() {
        m_form = std::make_unique<TForm1>(m_application.get());
        m_form->show();
        QApplication::setActiveWindow(of(m_form.get()));
        QVERIFY(QTest::qWaitForWindowActive(of(m_form.get())));
    }

    void cleanup() {
        m_form.reset();
        QCOMPARE(resultsWindowCount(), 0);
    }
};
