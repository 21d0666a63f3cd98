// SPDX-License-Identifier: GPL-3.0-or-later
#include "results_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

#include "io/files.h"
#include "listing_text.h"
#include "platform/qt/qt_chart_view.h"
#include "results/writers.h"

namespace brisel::resultsview {

namespace {

using qtPlatform::ChartFormat;
using results::EstimateRow;
using results::Field;

// The order here is the order of the model's columns: column 0 shows the row's label and column c
// shows fields[c - 1], so "95% CI lower", column 3, shows fields[2]. The length of this list is
// also the column count and the width of the span of an unparsed row.
const QStringList columnTitles = {
    QStringLiteral("Model"),
    QStringLiteral("N"),
    QStringLiteral("SE"),
    QStringLiteral("95% CI lower"),
    QStringLiteral("95% CI upper"),
    QStringLiteral("Likelihood lower"),
    QStringLiteral("Likelihood upper"),
};

// The ground of a cell shown as the table holds it because it is not what its column holds:
// light, so that it prints, and the text is set in italics as well.
const QColor asWrittenColor(0xFF, 0xF0, 0xC0);

const QString notANumberHint = QStringLiteral("Not a number: shown as the table holds it");
const QString notARowHint =
    QStringLiteral("Not an estimate row of seven cells: shown as the table holds it");
const QString appropriateHint =
    QStringLiteral("The appropriate model of its model-selection section");

// The file types of a chart in the order the save dialog offers them.
constexpr ChartFormat allFormats[] = {ChartFormat::png, ChartFormat::svg, ChartFormat::pdf};

// Turns one field of the results into the text of its cell. A field of kind text keeps its blanks,
// since it is shown exactly as the table holds it.
QString cellText(const Field& field) {
    const QString text = fromWindows1252(field.text);
    // A number shows as printed, without the blank that the listing put after it.
    return field.kind == Field::Kind::number ? text.trimmed() : text;
}

}  // namespace

/// The estimate rows as a table of seven columns.
class EstimatesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Points the model at another set of rows, or at none when null. The pointer changes inside a
    // model reset, so that the view drops what it knew of the old rows before it asks for new
    // ones. The rows are not copied: they must stay in place until the next call.
    void show(const std::vector<EstimateRow>* rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent would be a cell, and the cells of a flat table have no children. Without
        // rows the model is simply empty, which is its state while the window reads a new table.
        return parent.isValid() || !m_rows ? 0 : static_cast<int>(m_rows->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columnTitles.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
            section < columnTitles.size())
            return columnTitles[section];
        // The vertical header and the other roles fall to the base class, which numbers the rows
        // from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Answers each role from the row itself, with nothing cached. The same two facts, whether the
    // row was parsed and whether the cell is text where a number belongs, decide font, ground and
    // tooltip, so these agree with each other.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !m_rows) return {};
        const EstimateRow& row = (*m_rows)[static_cast<std::size_t>(index.row())];
        const int column = index.column();
        // Stays null for the label column and for a row that was not parsed, so the fields of an
        // unparsed row are not read. The cases below test this pointer before they use it.
        const Field* field =
            row.parsed && column > 0 ? &row.fields[static_cast<std::size_t>(column - 1)] : nullptr;
        // An unparsed row is marked in all its columns, a parsed one only in the cells that hold
        // text. The label in column 0 of a parsed row is not marked, since text is what belongs
        // there.
        const bool asWritten = !row.parsed || (field && field->kind == Field::Kind::text);
        switch (role) {
            case Qt::DisplayRole:
                // The whole line goes into column 0, which showResults spans over the full width;
                // the other columns stay blank.
                if (!row.parsed) return column == 0 ? fromWindows1252(row.line) : QString();
                return field ? cellText(*field) : fromWindows1252(row.label);
            case Qt::TextAlignmentRole: {
                const bool number = field && field->kind == Field::Kind::number;
                return QVariant::fromValue(Qt::AlignVCenter |
                                           (number ? Qt::AlignRight : Qt::AlignLeft));
            }
            case Qt::FontRole: {
                // An empty answer leaves the view its own font, so a QFont is made only for cells
                // that differ from it. Bold belongs to the row and italics to the cell, and one
                // cell can have both.
                if (!row.appropriate && !asWritten) return {};
                QFont font;
                font.setBold(row.appropriate);
                font.setItalic(asWritten);
                return font;
            }
            case Qt::BackgroundRole:
                return asWritten ? QVariant(QBrush(asWrittenColor)) : QVariant();
            case Qt::ToolTipRole:
                // The order matters: asWritten is also true for an unparsed row, so the hint about
                // the row has to be tested before the hint about a single number.
                if (!row.parsed) return notARowHint;
                if (asWritten) return notANumberHint;
                if (row.appropriate && column == 0) return appropriateHint;
                return {};
            default:
                return {};
        }
    }

private:
    // Not owned: it points into the window's m_results, so the window sets it to null before it
    // replaces those results.
    const std::vector<EstimateRow>* m_rows = nullptr;
};

// Builds the widgets once; showResults fills them later. The widgets are made without a parent and
// get their owner when they are added to a layout or to the splitter, while the model is owned by
// the window directly.
ResultsWindow::ResultsWindow(CommandRunner runCommand) : m_runCommand(std::move(runCommand)) {
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(QStringLiteral("Brisel results"));

    m_model = new EstimatesModel(this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("estimatesTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the chart's tabs and the buttons; the arrow keys move between rows.
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    // One fixed height for every row, taken from the font, so that rows need no measuring however
    // long the table is. sizeParts counts on this same height when it makes room for a number of
    // rows.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // Widths from the first rows: a long table is not measured whole.
    m_table->horizontalHeader()->setResizeContentsPrecision(100);
    // This has to come after setModel, because the view makes a new selection model for each model
    // it is given. Moving to a row leads through showChartOfRow to its tab, and the tab's signal
    // then draws the chart.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showChartOfRow(current.row()); });

    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);

    // One plot shows the chart of the tab chosen; a table of many sections makes many tabs,
    // and each is drawn only when chosen. The tabs show only when there are two or more.
    m_chartTabs = new QTabBar;
    m_chartTabs->setObjectName(QStringLiteral("chartTabs"));
    m_chartTabs->setDocumentMode(true);
    m_chartTabs->setExpanding(false);
    m_chartTabs->setUsesScrollButtons(true);
    // A tab chosen by the user and a tab chosen through a table row both arrive here, so the
    // drawing has one path. showResults blocks this signal and calls showChart itself.
    connect(m_chartTabs, &QTabBar::currentChanged, this, [this](int tab) { showChart(tab); });
    // The chart fills its view, and keeps its rows readable: a chart of many rows scrolls.
    m_chartView = new qtPlatform::ChartView;
    m_chartView->setObjectName(QStringLiteral("chartView"));
    m_chartView->setMinimumSize(360, 220);
    auto* chartPart = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartPart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(m_chartTabs);
    chartLayout->addWidget(m_chartView, 1);

    auto* tablePart = new QWidget;
    auto* tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(m_table);
    tableLayout->addWidget(m_summary);

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->addWidget(tablePart);
    m_splitter->addWidget(chartPart);
    // Growing the window grows the chart.
    m_splitter->setStretchFactor(0, 0);
    // Only the lower part has a stretch factor above zero, so the table keeps its height when the
    // window is resized.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(QStringLiteral("saveWorkbookButton"),
                                 QStringLiteral("Save Workbook..."), &ResultsWindow::saveWorkbook));
    buttons->addWidget(addButton(QStringLiteral("saveCsvButton"), QStringLiteral("Save CSV..."),
                                 &ResultsWindow::saveCsv));
    buttons->addWidget(addButton(QStringLiteral("saveChartButton"), QStringLiteral("Save Chart..."),
                                 &ResultsWindow::saveChart));
    buttons->addWidget(addButton(QStringLiteral("copyChartButton"), QStringLiteral("Copy Chart"),
                                 &ResultsWindow::copyChart));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(buttons);
    resize(980, 780);
}

ResultsWindow::~ResultsWindow() {
    if (m_mainWindow) m_mainWindow->removeEventFilter(this);
}

// Makes a button whose click hands the command to the runner instead of calling it directly. An
// exception thrown by a command, such as the one from saveBytes, therefore leaves through the
// runner. The name is the object name; the caller has to put the button into a layout, which gives
// it an owner.
QPushButton* ResultsWindow::addButton(const QString& name, const QString& caption,
                                      void (ResultsWindow::*command)()) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this,
            [this, command] { m_runCommand([this, command] { (this->*command)(); }); });
    return button;
}

// Replaces everything shown in one pass: the listing's rows, then the typed results read against
// them, then the charts made from the results, then the table, summary and tabs. Each step uses
// the one before, so the order is fixed.
void ResultsWindow::showResults(std::string_view tableText, std::string_view listingText,
                                const QString& listingPath) {
    // Taken before the tabs are changed, so that an edit of the table leaves the user on the tab
    // with the same position.
    const int shownTab = m_chartTabs->currentIndex();
    // The model points into m_results, which is replaced below. Detaching it first keeps the view
    // from reading rows that are gone, also when reading the new table throws halfway.
    m_model->show(nullptr);
    const std::size_t listingHash = std::hash<std::string_view>{}(listingText);
    // A scan is skipped only when both size and hash match those of the last one. The flag is
    // needed for the first call, since an empty listing has size 0, just as the initial fields do.
    if (!m_listingScanned || listingText.size() != m_listingSize || listingHash != m_listingHash) {
        m_listingRows = results::listingRows(listingText);
        // The size and hash are stored only after the scan has succeeded. If it throws, the old
        // rows and the old key still belong together.
        m_listingSize = listingText.size();
        m_listingHash = listingHash;
        m_listingScanned = true;
    }
    m_results = results::readTable(tableText, m_listingRows);
    m_charts = chart::chartsOf(m_results);
    // The complete base name drops only the last extension: "run.2.txt" becomes "run.2". The dash
    // marks a pasted listing, and suggestedName tests for it.
    m_listingName =
        listingPath.isEmpty() ? QStringLiteral("-") : QFileInfo(listingPath).completeBaseName();
    // The listing's folder is only the first proposal. Once a folder is known, from here or from a
    // save dialog, later listings do not change it.
    if (m_folder.isEmpty() && !listingPath.isEmpty())
        m_folder = QFileInfo(listingPath).absolutePath();

    // Inverts the charts' row lists into a lookup from table row to chart. Rows that appear in no
    // chart keep -1, which showChartOfRow ignores. With two charts holding table rows 1 to 3 and 5
    // to 6 of seven rows, the result is -1, 0, 0, 0, -1, 1, 1.
    m_chartOfRow.assign(m_results.rows.size(), -1);
    for (std::size_t chart = 0; chart < m_charts.size(); ++chart) {
        for (const chart::Row& row : m_charts[chart].rows)
            m_chartOfRow[static_cast<std::size_t>(row.tableRow)] = static_cast<int>(chart);
    }

    m_model->show(&m_results.rows);
    // Spans belong to the view and go by row number, so those of the previous table have to go
    // before new ones are set; otherwise they could cover cells of ordinary rows.
    m_table->clearSpans();
    for (std::size_t row = 0; row < m_results.rows.size(); ++row) {
        if (!m_results.rows[row].parsed)
            m_table->setSpan(static_cast<int>(row), 0, 1, static_cast<int>(columnTitles.size()));
    }
    m_table->resizeColumnsToContents();
    // A label of thousands of characters in an edited table keeps the numbers in view.
    constexpr int widest = 360;
    // The cap only narrows: a column measured at 90 stays at 90, and one measured at 5000 becomes
    // 360. The user can still drag it wider.
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), widest));
    m_summary->setText(summary());

    // A hidden bar lays its tabs out once, when shown, instead of once per tab added.
    m_chartTabs->setVisible(false);
    // Adding, removing and choosing tabs would each report a change of the current tab and draw a
    // chart in between. One explicit showChart follows when the bar is complete.
    m_chartTabs->blockSignals(true);
    const int chartCount = static_cast<int>(m_charts.size());
    while (m_chartTabs->count() > chartCount) m_chartTabs->removeTab(m_chartTabs->count() - 1);
    // Tabs that exist already are renamed and only the lacking ones added. Going from five charts
    // to three removes two tabs and renames three; going back renames three and adds two.
    for (int tab = 0; tab < chartCount; ++tab) {
        if (tab < m_chartTabs->count()) {
            m_chartTabs->setTabText(
                tab, QString::fromStdString(m_charts[static_cast<std::size_t>(tab)].name));
        } else {
            m_chartTabs->addTab(
                QString::fromStdString(m_charts[static_cast<std::size_t>(tab)].name));
        }
    }
    // The old position is kept if it still exists, else the first tab is taken. Index 4 with three
    // charts left gives 0, and so does the -1 of a bar that had no tabs.
    m_chartTabs->setCurrentIndex(shownTab >= 0 && shownTab < m_chartTabs->count() ? shownTab : 0);
    m_chartTabs->blockSignals(false);
    m_chartTabs->setVisible(chartCount > 1);
    // Needed even when the index is the same as before, because the chart behind that index has
    // been made anew.
    showChart(m_chartTabs->currentIndex());
    // Only the first results set the division; after that the position to which the user drags the
    // splitter is kept.
    if (!m_partsSized) sizeParts();
}

void ResultsWindow::sizeParts() {
    // The table gets room for its rows, up to a dozen; the chart takes the rest.
    m_partsSized = true;
    // A table of 1 row gets room for 3 and one of 40 rows gets room for 12, after which it
    // scrolls.
    const int rows = std::clamp(m_model->rowCount(), 3, 12);
    const int table =
        m_table->horizontalHeader()->sizeHint().height() +
        rows * m_table->verticalHeader()->defaultSectionSize() + 2 * m_table->frameWidth() +
        m_table->horizontalScrollBar()->sizeHint().height() + m_summary->sizeHint().height() + 8;
    // The splitter may not have been laid out yet when the first results arrive, so the window's
    // height less 60 serves as a lower bound: 720 for a window 780 high.
    const int total = std::max(m_splitter->height(), height() - 60);
    // The chart is given at least 240 even if the sum then exceeds the total; the splitter scales
    // the sizes to the room it has. With a total of 720, a table part of 300 leaves 420, and one
    // of 520 leaves 200, which is raised to 240.
    m_splitter->setSizes({table, std::max(total - table, 240)});
}

// Counts the rows and explains only the markings that occur in this table. The tests for bold and
// italics match those in EstimatesModel::data and have to change together with them. One parsed
// row and two sections give "1 estimate row, 2 model-selection sections."
QString ResultsWindow::summary() const {
    std::size_t parsed = 0;
    bool asWritten = false;
    bool appropriate = false;
    for (const EstimateRow& row : m_results.rows) {
        if (row.parsed) ++parsed;
        appropriate = appropriate || row.appropriate;
        asWritten = asWritten || !row.parsed;
        // Fields count only in a parsed row; an unparsed one has already been noted as a whole.
        for (const Field& field : row.fields)
            asWritten = asWritten || (row.parsed && field.kind == Field::Kind::text);
    }
    const std::size_t sections = m_results.sections.size();
    QString text = QStringLiteral("%1 estimate %2, %3 model-selection %4.")
                       .arg(parsed)
                       .arg(parsed == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                       .arg(sections)
                       .arg(sections == 1 ? QStringLiteral("section") : QStringLiteral("sections"));
    if (appropriate) text += QStringLiteral(" Bold: the appropriate model.");
    if (asWritten)
        text += QStringLiteral(
            " Italic on a tinted ground: not a number or not an estimate row, "
            "shown as the table holds it.");
    return text;
}

void ResultsWindow::showChart(int tab) {
    if (tab < 0 || tab >= static_cast<int>(m_charts.size())) return;
    const std::span<const chart::Chart> shown(&m_charts[static_cast<std::size_t>(tab)], 1);
    m_chartView->showCharts(shown);
}

// Shows the chart that holds a table row by choosing its tab. The row is -1 when the table has no
// current row. A row outside all charts leaves the present tab as it is, and so does a row of the
// chart already chosen.
void ResultsWindow::showChartOfRow(int tableRow) {
    if (tableRow < 0 || tableRow >= static_cast<int>(m_chartOfRow.size())) return;
    const int chart = m_chartOfRow[static_cast<std::size_t>(tableRow)];
    if (chart >= 0) m_chartTabs->setCurrentIndex(chart);
}

// Gives the current chart as a span of one, or an empty span when there are no charts: the tab
// index is then -1, is raised to 0, and 0 is not below the size of 0. The span looks into m_charts
// and holds only until the next showResults.
std::span<const chart::Chart> ResultsWindow::shownChart() const {
    const int tab = std::max(m_chartTabs->currentIndex(), 0);
    if (tab >= static_cast<int>(m_charts.size())) return {};
    return std::span(&m_charts[static_cast<std::size_t>(tab)], 1);
}

// Only one window is followed at a time, so the filter is taken off the previous one first. Null
// ends the following.
void ResultsWindow::closeWith(QWidget* mainWindow) {
    if (m_mainWindow) m_mainWindow->removeEventFilter(this);
    m_mainWindow = mainWindow;
    if (m_mainWindow) m_mainWindow->installEventFilter(this);
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mainWindow && event->type() == QEvent::Close && event->isAccepted()) close();
    // The base class does not consume the event, so the watched window still receives it.
    return QWidget::eventFilter(watched, event);
}

// A listing named "run" with the suffix "-chart-2.svg" gives "run-chart-2.svg"; a pasted one gives
// "results-chart-2.svg".
QString ResultsWindow::suggestedName(const QString& suffix) const {
    // A pasted listing has no file name to start from.
    const QString name =
        m_listingName == QStringLiteral("-") ? QStringLiteral("results") : m_listingName;
    return name + suffix;
}

// Runs the dialog modally and returns the path, or an empty string when it is cancelled, in which
// case neither the chosen filter nor the remembered folder is changed.
QString ResultsWindow::askFileName(const QString& name, const QString& title,
                                   const QStringList& filters, const QString& suggested,
                                   int* chosenFilter) {
    QFileDialog dialog(this, title);
    dialog.setObjectName(name);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // A name typed without an extension gets the one of the type chosen.
    auto suffixOf = [](const QString& filter) {
        // Relies on filters that end in one pattern and a closing bracket. For "SVG drawing
        // (*.svg)" the part after the last "*." is "svg)", and chopping one character leaves
        // "svg".
        const qsizetype star = filter.lastIndexOf(QStringLiteral("*."));
        return star < 0 ? QString() : filter.mid(star + 2).chopped(1);
    };
    // The signal below comes only when the user changes the type, so the first type's suffix has
    // to be set by hand.
    dialog.setDefaultSuffix(suffixOf(filters.first()));
    connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (!m_folder.isEmpty()) dialog.setDirectory(m_folder);
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // indexOf gives -1 if the dialog reports a filter that is not in the list, so the caller has
    // to check the range.
    if (chosenFilter)
        *chosenFilter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    const QString path = dialog.selectedFiles().first();
    // The next save, of whatever kind, starts in the folder chosen now.
    m_folder = QFileInfo(path).absolutePath();
    return path;
}

// Hands the bytes to io::saveFile and turns its FileError into a runtime_error whose text can be
// shown as it is. The path goes through encodeName, which gives the bytes that the system uses for
// file names.
void ResultsWindow::saveBytes(const QString& path, std::string_view bytes) {
    try {
        io::saveFile(std::filesystem::path(QFile::encodeName(path).toStdString()), bytes,
                     io::Waiting::refuse);
    } catch (const io::FileError& error) {
        // The main window's words for the same failures, and the system's reason.
        const QString words = error.kind() == io::FileError::Kind::cannotCreate
                                  ? QStringLiteral("Cannot create file %1")
                                  : QStringLiteral("Stream write error on %1");
        throw std::runtime_error(
            (words.arg(path) + QStringLiteral(": ") + QString::fromStdString(error.reason()))
                .toStdString());
    }
}

void ResultsWindow::saveWorkbook() {
    const QString path = askFileName(
        QStringLiteral("saveWorkbookDialog"), QStringLiteral("Save Workbook"),
        {QStringLiteral("Excel workbook (*.xlsx)")}, suggestedName(QStringLiteral(".xlsx")));
    if (path.isEmpty()) return;
    // The workbook is complete in memory before saveBytes is called, so a failure while building
    // it leaves an existing file alone.
    const std::string bytes =
        results::workbookBytes({results::NamedResults{m_listingName.toStdString(), m_results}});
    saveBytes(path, bytes);
}

void ResultsWindow::saveCsv() {
    const QString path = askFileName(QStringLiteral("saveCsvDialog"), QStringLiteral("Save CSV"),
                                     {QStringLiteral("CSV, comma-separated values (*.csv)")},
                                     suggestedName(QStringLiteral(".csv")));
    if (path.isEmpty()) return;
    const std::string bytes =
        results::csvBytes({results::NamedResults{m_listingName.toStdString(), m_results}});
    saveBytes(path, bytes);
}

// Finds out first whether the chart fits a PNG, since that decides the filters, the suggested
// extension and the meaning of the filter's index. A window without charts does nothing.
void ResultsWindow::saveChart() {
    const std::span<const chart::Chart> chart = shownChart();
    if (chart.empty()) return;
    // The order has to match allFormats, because the index of the chosen filter picks the format
    // there.
    QStringList filters = {
        QStringLiteral("PNG image, twice the size for print (*.png)"),
        QStringLiteral("SVG drawing (*.svg)"),
        QStringLiteral("PDF document (*.pdf)"),
    };
    const bool fitsPng = chart::pictureOf(chart).fitsPng();
    if (!fitsPng) {
        // Said before a name is asked for, and the dialog offers only what can be written.
        QMessageBox::information(
            this, QStringLiteral("Brisel"),
            QStringLiteral("The chart has %1 rows, more than a PNG picture holds (at most %2). "
                           "It can be saved as SVG or PDF.")
                .arg(chart[0].rows.size())
                .arg(chart::mostPngRows()));
        filters.removeFirst();
    }
    const QString extension = fitsPng ? QStringLiteral(".png") : QStringLiteral(".svg");
    // The tab's number, counted from 1, enters the name only when there are several charts, so
    // that saving one after another does not suggest the same file.
    const QString suffix =
        (m_charts.size() > 1 ? QStringLiteral("-chart-%1").arg(m_chartTabs->currentIndex() + 1)
                             : QStringLiteral("-chart")) +
        extension;
    int chosen = 0;
    const QString path =
        askFileName(QStringLiteral("saveChartDialog"), QStringLiteral("Save Chart"), filters,
                    suggestedName(suffix), &chosen);
    if (path.isEmpty()) return;
    // The name's own extension wins, so that a file called .svg holds SVG; a name without one
    // of the three takes the type chosen in the list.
    const std::span<const ChartFormat> byFilter =
        std::span<const ChartFormat>(allFormats).subspan(fitsPng ? 0 : 1);
    // An index outside the list, such as the -1 of an unknown filter, falls back to the first
    // format offered.
    const ChartFormat format = qtPlatform::chartFormatOf(path).value_or(
        byFilter[chosen >= 0 && chosen < static_cast<int>(byFilter.size()) ? chosen : 0]);
    const QByteArray bytes = qtPlatform::chartFileBytes(chart, format);
    // The size is passed along because PNG and PDF data can contain zero bytes, at which a plain C
    // string would end.
    saveBytes(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Renders the same chart that saveChart would save, as an image. Without a chart the clipboard
// keeps what it had.
void ResultsWindow::copyChart() {
    const std::span<const chart::Chart> chart = shownChart();
    if (chart.empty()) return;
    QApplication::clipboard()->setImage(qtPlatform::chartImage(chart));
}

}  // namespace brisel::resultsview
