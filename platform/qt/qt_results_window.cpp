// SPDX-License-Identifier: GPL-3.0-or-later
// The results window of the Qt backend: Qt's table view, tabs or a drop-down list, and the
// chart's view, showing the results model.
#include "qt_results_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tresultswindow.h"
#include "qt_chart.h"
#include "qt_chart_view.h"
#include "qt_estimates_table.h"
#include "qt_support.h"

namespace brisel::qt {

using brisel::resultsview::FileType;
using brisel::resultsview::Picker;
using brisel::resultsview::ResultsModel;
using brisel::resultsview::Save;
using brisel::resultsview::SaveQuestion;

namespace {

// What the chart's drawing writes, in the order the save dialog offers it.
constexpr FileType chartTypes[] = {FileType::png, FileType::svg, FileType::pdf};

// Falls back to png, so a type added to chartTypes needs its own case here, or its file would hold
// PNG data.
ChartFormat chartFormatOf(FileType type) {
    return type == FileType::svg   ? ChartFormat::svg
           : type == FileType::pdf ? ChartFormat::pdf
                                   : ChartFormat::png;
}

}  // namespace

// Widgets are made without a parent here; the layouts and the splitter put them under this window,
// which then deletes them. No results are shown until showResults is called.
ResultsWindow::ResultsWindow(CommandRunner runCommand) : m_runCommand(std::move(runCommand)) {
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(QStringLiteral("Brisel results"));

    m_rows = new EstimatesTable(m_model, this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("estimatesTable"));
    m_table->setModel(m_rows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the section picker and the buttons; the arrow keys move between rows.
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    // One line of text plus 6 pixels, the same for each row: a font 15 pixels high gives rows of
    // 21. sizeParts multiplies this height by the number of rows to show, so rows of varying
    // height would make its sum wrong.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // Widths from the first rows: a long table is not measured whole.
    m_table->horizontalHeader()->setResizeContentsPrecision(100);
    // Connected after setModel, which gives the view a new selection model. The row is -1 when no
    // row is current, and is tested before the cast would turn it into a huge index. The picker
    // follows when pickRow returns true.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.row() >= 0 && m_model.pickRow(static_cast<std::size_t>(current.row())))
                    showPicker();
            });

    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);

    // One plot shows the chart of the section picked, from tabs or, for many, a list.
    m_chartTabs = new QTabBar;
    m_chartTabs->setObjectName(QStringLiteral("chartTabs"));
    m_chartTabs->setDocumentMode(true);
    m_chartTabs->setExpanding(false);
    m_chartTabs->setUsesScrollButtons(true);
    // showResults and showPicker change the tabs and the list with signals blocked, so their own
    // changes do not come through here or through the list's connection below.
    connect(m_chartTabs, &QTabBar::currentChanged, this, [this](int tab) { showSection(tab); });
    m_chartList = new QComboBox;
    m_chartList->setObjectName(QStringLiteral("chartList"));
    // Sized without measuring every name: a list of thousands opens at once.
    m_chartList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_chartList->setMinimumContentsLength(24);
    connect(m_chartList, &QComboBox::currentIndexChanged, this,
            [this](int item) { showSection(item); });
    // The chart fills its view, and keeps its rows readable: a chart of many rows scrolls.
    m_chartView = new ChartView;
    m_chartView->setObjectName(QStringLiteral("chartView"));
    m_chartView->setMinimumSize(360, 220);
    auto* chartPart = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartPart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(m_chartTabs);
    chartLayout->addWidget(m_chartList, 0, Qt::AlignLeft);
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
    m_splitter->setStretchFactor(1, 1);
    // Neither the table nor the chart can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        addButton("saveWorkbookButton", "Save Workbook...", &ResultsWindow::saveWorkbook));
    buttons->addWidget(addButton("saveCsvButton", "Save CSV...", &ResultsWindow::saveCsv));
    buttons->addWidget(addButton("saveChartButton", "Save Chart...", &ResultsWindow::saveChart));
    buttons->addWidget(addButton("copyChartButton", "Copy Chart", &ResultsWindow::copyChart));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(buttons);
    resize(980, 780);
}

ResultsWindow::~ResultsWindow() {
    if (m_mainWindow) m_mainWindow->removeEventFilter(this);
}

// A click does not call the command directly: it hands m_runCommand a closure that does.
// TResultsWindow passes runShowingErrors as the runner, so a save that fails is reported there and
// the commands need no error handling of their own.
QPushButton* ResultsWindow::addButton(const char* name, const char* caption,
                                      void (ResultsWindow::*command)()) {
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this,
            [this, command] { m_runCommand([this, command] { (this->*command)(); }); });
    return button;
}

// The order matters: the model takes the new texts first, then the table is read again from it,
// then the picker is refilled, and showPicker draws the chart last. Calling it again replaces what
// was shown.
void ResultsWindow::showResults(std::string_view tableText, std::string_view listingText,
                                std::string_view listingPath) {
    m_model.show(tableText, listingText, listingPath);
    m_rows->reset();
    // The view keeps spans by row number, not with the data; old ones would stretch cells across
    // whatever rows now stand there.
    m_table->clearSpans();
    for (std::size_t row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.spansRow(row))
            m_table->setSpan(static_cast<int>(row), 0, 1, ResultsModel::columnCount);
    }
    m_table->resizeColumnsToContents();
    // A label of thousands of characters in an edited table keeps the numbers in view.
    constexpr int widest = 360;
    for (int column = 0; column < ResultsModel::columnCount; ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), widest));
    m_summary->setText(toQString(m_model.summary()));

    // The picker's items are set with its signals held, then the section shown is drawn once.
    const Picker picker = m_model.picker();
    QStringList names;
    for (std::size_t section = 0; section < m_model.sectionCount(); ++section)
        names << toQString(m_model.sectionName(section));
    // Filling an empty tab bar or list makes its first item current and signals it. showSection
    // would then set the model to section 0 before showPicker has read which section the model
    // wants shown.
    m_chartTabs->blockSignals(true);
    m_chartList->blockSignals(true);
    // A hidden bar lays its tabs out once, when shown, instead of once per tab added.
    m_chartTabs->setVisible(false);
    // Tabs already there are renamed rather than rebuilt. Going from 5 sections to 3 removes two
    // from the end and renames three; going from 3 to 5 renames three and adds two. With the list
    // as picker the target is 0, so the bar is emptied.
    const int tabs = picker == Picker::tabs ? static_cast<int>(names.size()) : 0;
    while (m_chartTabs->count() > tabs) m_chartTabs->removeTab(m_chartTabs->count() - 1);
    for (int tab = 0; tab < tabs; ++tab) {
        if (tab < m_chartTabs->count()) {
            m_chartTabs->setTabText(tab, names[tab]);
        } else {
            m_chartTabs->addTab(names[tab]);
        }
    }
    // Emptied even when tabs are used, so that the picker not in use has no items and showPicker
    // passes it by.
    m_chartList->clear();
    if (picker == Picker::list) m_chartList->addItems(names);
    m_chartTabs->blockSignals(false);
    m_chartList->blockSignals(false);
    m_chartTabs->setVisible(picker == Picker::tabs);
    m_chartList->setVisible(picker == Picker::list);
    showPicker();
    // Done for the first results alone; later ones leave the splitter where the user has dragged
    // it.
    if (!m_partsSized) sizeParts();
}

// Brings the picker and the chart to the section the model holds. The signals are held and
// showSection is called directly, so the chart is drawn once, even when the index was already
// right and no signal would have come.
void ResultsWindow::showPicker() {
    const int shown = static_cast<int>(m_model.shownSection());
    const QSignalBlocker tabsHeld(m_chartTabs), listHeld(m_chartList);
    if (m_chartTabs->count() > shown) m_chartTabs->setCurrentIndex(shown);
    if (m_chartList->count() > shown) m_chartList->setCurrentIndex(shown);
    showSection(shown);
}

void ResultsWindow::showSection(int section) {
    // Tabs and list report -1 when nothing is current; the cast below would make a huge index of
    // it.
    if (section < 0) return;
    // The model remembers the section, and the save and copy commands later take their chart from
    // it, so they match the section picked.
    m_model.showSection(static_cast<std::size_t>(section));
    const auto shown = m_model.shownChart();
    if (shown.empty()) return;
    m_chartView->showCharts(shown);
}

void ResultsWindow::sizeParts() {
    // The table gets room for the rows the model says; the chart takes the rest.
    m_partsSized = true;
    // For example, a header of 24, 10 rows of 21, a frame of 1 on both sides, a scroll bar of 16,
    // a summary of 17 and the 8 extra come to 277.
    const int table = m_table->horizontalHeader()->sizeHint().height() +
                      m_model.rowsInView() * m_table->verticalHeader()->defaultSectionSize() +
                      2 * m_table->frameWidth() +
                      m_table->horizontalScrollBar()->sizeHint().height() +
                      m_summary->sizeHint().height() + 8;
    // The first call comes before the window is shown, when the splitter may not have its real
    // height yet. The window's own height then serves: 780 - 60 gives 720, which leaves the chart
    // 443 beside a table of 277.
    const int total = std::max(m_splitter->height(), height() - 60);
    // The chart asks for at least 240. If the two then exceed the splitter's height, as 600 and
    // 240 do in 720, the splitter shrinks both in proportion.
    m_splitter->setSizes({table, std::max(total - table, 240)});
}

// May be called again: the filter moves from the former window to the new one, and null just ends
// the watching.
void ResultsWindow::closeWith(QWidget* mainWindow) {
    if (m_mainWindow) m_mainWindow->removeEventFilter(this);
    m_mainWindow = mainWindow;
    if (m_mainWindow) m_mainWindow->installEventFilter(this);
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mainWindow && event->type() == QEvent::Close && event->isAccepted()) close();
    // The close is watched, not consumed, so the main window still receives it.
    return QWidget::eventFilter(watched, event);
}

// Returns an empty path when the user cancels, and then leaves chosenType and the model untouched.
// The question must offer at least one type, since the first gives the default suffix. The filters
// are listed in the order of question.types, so chosenType is an index into both.
QString ResultsWindow::askFileName(const SaveQuestion& question, int& chosenType) {
    QFileDialog dialog(this, toQString(question.title));
    dialog.setObjectName(toQString(question.dialogName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& type : question.types) filters << toQString(type.description);
    dialog.setNameFilters(filters);
    // A name typed without an extension gets the one of the type chosen.
    dialog.setDefaultSuffix(toQString(question.types.front().extension));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, &question, filters](const QString& filter) {
                // A filter that is not found gives -1, which the cast turns into a number too
                // large to pass the test below.
                const auto chosen = static_cast<std::size_t>(filters.indexOf(filter));
                if (chosen < question.types.size())
                    dialog.setDefaultSuffix(toQString(question.types[chosen].extension));
            });
    if (!question.folder.empty()) dialog.setDirectory(toQString(question.folder));
    dialog.selectFile(toQString(question.suggestedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    chosenType = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    const QString path = dialog.selectedFiles().first();
    m_model.chose(toUtf8(path));
    return path;
}

// The one path for the three save commands: ask the model for the question, show its notice, ask
// for the name, settle the type from name and filter, then write. A notice does not stop the save;
// an empty path does, before anything is written.
void ResultsWindow::save(Save save) {
    if (save == Save::chart && m_model.shownChart().empty()) return;
    const SaveQuestion question = m_model.question(save, chartTypes);
    if (!question.notice.empty())
        QMessageBox::information(this, QStringLiteral("Brisel"), toQString(question.notice));
    int chosen = 0;
    const QString path = askFileName(question, chosen);
    if (path.isEmpty()) return;
    const std::string name = toUtf8(path);
    const FileType type = ResultsModel::typeOf(question, name, chosen);
    if (save != Save::chart) {
        ResultsModel::saveBytes(name, m_model.tableBytes(type));
        return;
    }
    // The bytes are kept in a local because the view passed to saveBytes does not own them.
    const QByteArray bytes = chartFileBytes(m_model.shownChart(), chartFormatOf(type));
    ResultsModel::saveBytes(
        name, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void ResultsWindow::saveWorkbook() { save(Save::workbook); }

void ResultsWindow::saveCsv() { save(Save::csv); }

void ResultsWindow::saveChart() { save(Save::chart); }

void ResultsWindow::copyChart() {
    const auto shown = m_model.shownChart();
    // With no chart the clipboard keeps what it had.
    if (shown.empty()) return;
    QApplication::clipboard()->setImage(chartImage(shown));
}

}  // namespace brisel::qt

struct TResultsWindow::Impl {
    // Made when first opened.
    std::unique_ptr<brisel::qt::ResultsWindow> window;
    // The rows of Create Table's scan, until the window is made.
    brisel::resultsview::ScannedListing scan;
};

TResultsWindow::TResultsWindow(TForm* owner, std::string_view name)
    : TComponent(owner, name), m_owner(owner), m_impl(std::make_unique<Impl>()) {}

TResultsWindow::~TResultsWindow() = default;

std::string TResultsWindow::unavailableReason() { return {}; }

void TResultsWindow::open(std::string_view tableText, std::string_view listingText,
                          std::string_view listingPath) {
    if (!m_impl->window) {
        // Its commands show their errors as the main window's do.
        m_impl->window = std::make_unique<brisel::qt::ResultsWindow>(runShowingErrors);
        m_impl->window->setWindowIcon(brisel::qt::widgetOf(*m_owner)->windowIcon());
        m_impl->window->closeWith(brisel::qt::widgetOf(*m_owner));
        // The scan is moved out and an empty one left behind; from now on takeScan passes new
        // scans straight to the window.
        m_impl->window->takeScan(std::exchange(m_impl->scan, {}));
    }
    // Filled before it is shown, so it never appears empty. Placing it applies to a hidden window
    // alone: one already open stays where the user put it, while one closed and opened again is
    // centred on the main window anew.
    m_impl->window->showResults(tableText, listingText, listingPath);
    if (!m_impl->window->isVisible())
        brisel::qt::keepOnScreen(*m_impl->window, brisel::qt::widgetOf(*m_owner));
    m_impl->window->show();
    // Showing a window that is already visible does not bring it forward, so it is raised and
    // activated as well.
    m_impl->window->raise();
    m_impl->window->activateWindow();
}

void TResultsWindow::takeScan(brisel::resultsview::ScannedListing scan) {
    if (m_impl->window) {
        m_impl->window->takeScan(std::move(scan));
    } else {
        m_impl->scan = std::move(scan);
    }
}

// False before the first opening and again after the user closes the window, which hides it but
// keeps the object.
bool TResultsWindow::isOpen() const { return m_impl->window && m_impl->window->isVisible(); }

void TResultsWindow::update(std::string_view tableText, std::string_view listingText,
                            std::string_view listingPath) {
    // Unlike open, this neither makes, raises nor activates the window, so the user's focus stays
    // where it is. A closed window skips the update and gets its texts from the next open.
    if (isOpen()) m_impl->window->showResults(tableText, listingText, listingPath);
}
