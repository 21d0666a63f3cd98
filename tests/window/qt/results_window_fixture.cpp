// SPDX-License-Identifier: GPL-3.0-or-later
// The results window's probes, for the tests that share them.
#include "results_window_fixture.h"

#include <QApplication>
#include <QTest>
#include <limits>

#include "platform/qt/qt_chart.h"

namespace brisel::probe {

// Gives the results window's tests two independent views of what it shows. Tables and CSV text are
// parsed here by plain readers, so that the expected values do not come from the code under test.
// The model probes read single cells through the item model, and the chart probe draws the view's
// charts again onto a recording surface, where the shapes can be examined.
const QString example = QStringLiteral(BRISEL_EXAMPLES "/chipmunks.txt");

QByteArray exampleTable() { return readFile(QStringLiteral(BRISEL_EXAMPLES "/chipmunks.brs")); }

// The estimate rows of a table, read plainly: the lines of seven cells below a header row, each
// cell without its blanks.
QList<QStringList> estimateRowsOf(const QByteArray& table) {
    QList<QStringList> rows;
    bool belowHeader = false;
    for (QByteArray line : table.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith("Model\tN\t")) {
            // Stays set to the end of the table, so rows below later headers are gathered too;
            // lines without exactly six tabs are passed over.
            belowHeader = true;
        } else if (belowHeader && line.count('\t') == 6) {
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
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside quotes is one quote character: "a""b" reads as a"b. The
            // second one is skipped so that it does not close the field.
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
            // CR LF counts as one line break; otherwise the LF would add an empty record.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record << field;
            records << record;
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // Keeps a last record that has no line break after it; a text that ends with a break adds
    // nothing here.
    if (!field.isEmpty() || !record.isEmpty()) records << (record << field);
    return records;
}

// The column of a table read from CSV, by its header.
QStringList csvColumn(const QList<QStringList>& records, const QString& title) {
    QStringList column;
    if (records.isEmpty()) return column;
    const qsizetype index = records.first().indexOf(title);
    // The marker stands in for the column, so a failed comparison names the missing title.
    if (index < 0) return {QStringLiteral("<no column %1>").arg(title)};
    // A short record gives an empty string, which keeps the entries in step with the rows.
    for (qsizetype row = 1; row < records.size(); ++row)
        column << (index < records[row].size() ? records[row][index] : QString());
    return column;
}

QString displayed(const QAbstractItemModel* model, int row, int column, int role) {
    return model->data(model->index(row, column), role).toString();
}

QFont fontOf(const QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column), Qt::FontRole).value<QFont>();
}

// False as well when the model gives no alignment for the cell.
bool rightAligned(const QAbstractItemModel* model, int row, int column) {
    const auto alignment = model->data(model->index(row, column), Qt::TextAlignmentRole);
    return (alignment.value<Qt::Alignment>() & Qt::AlignRight) != 0;
}

// The chart's view, showing the chart of the tab chosen.
brisel::qt::ChartView* shownView(const ResultsWindow* window) {
    return window->findChild<brisel::qt::ChartView*>(QStringLiteral("chartView"));
}

// Needs a window whose chart view exists. Text is measured with the same chartTextWidth function
// that the Qt side supplies.
Drawn drawnBy(const ResultsWindow* window) {
    const brisel::qt::ChartView* view = shownView(window);
    brisel::chart::RecordingSurface surface(brisel::qt::chartTextWidth);
    brisel::chart::Frame frame = view->frame();
    // Replaces the view's own top and visible height, so the whole picture is recorded and not
    // just a scrolled part.
    frame.top = 0;
    frame.visible = std::numeric_limits<double>::infinity();
    brisel::chart::drawPicture(surface, view->charts(), frame);
    Drawn drawn;
    drawn.shapes = std::move(surface.shapes);
    for (const brisel::chart::Shape& shape : drawn.shapes) {
        // The first clip box is taken as the plot area.
        if (shape.kind != brisel::chart::Shape::Kind::clip) continue;
        drawn.plot = shape.box;
        break;
    }
    // Axis and row count come from the first chart only, and keep their defaults when there is
    // none.
    if (!view->charts().empty()) {
        drawn.axis = view->charts()[0].axis;
        drawn.rows = view->charts()[0].rows.size();
    }
    return drawn;
}

}  // namespace brisel::probe
