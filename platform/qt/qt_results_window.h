// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>
#include <string_view>

#include "resultsview/results_model.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabBar;
class QTableView;

namespace brisel::qt {

class ChartView;
class EstimatesTable;

/// The results window of the Qt backend: it shows a ResultsModel (the estimates table, the
/// summary, a section picker, the chart of the section shown) and asks for the names of its
/// saves. Its parts have object names for the tests.
class ResultsWindow : public QWidget {
public:
    /// Runs one command of the window's buttons; an error that leaves the command is the
    /// runner's to show, once.
    using CommandRunner = std::function<void(const std::function<void()>& command)>;

    explicit ResultsWindow(CommandRunner runCommand);
    ~ResultsWindow() override;

    /// Shows a table and its listing, as ResultsModel::show takes them.
    void showResults(std::string_view tableText, std::string_view listingText,
                     std::string_view listingPath);
    /// Closes this window whenever `mainWindow` closes.
    void closeWith(QWidget* mainWindow);

    const brisel::resultsview::ResultsModel& model() const { return m_model; }
    /// Takes the rows of Create Table's scan, as ResultsModel::takeScan does.
    void takeScan(brisel::resultsview::ScannedListing scan) { m_model.takeScan(std::move(scan)); }
    /// Every section's chart, in table order, made anew on each call.
    std::vector<brisel::chart::Chart> charts() const { return m_model.charts(); }

    // The buttons' commands. They throw with the user's message.
    void saveWorkbook();
    void saveCsv();
    void saveChart();
    void copyChart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const char* name, const char* caption, void (ResultsWindow::*command)());
    void showPicker();
    void showSection(int section);
    void sizeParts();
    void save(brisel::resultsview::Save save);
    /// Asks for a file name as `question` says; empty when cancelled. `chosenType` receives the
    /// index of the file type chosen.
    QString askFileName(const brisel::resultsview::SaveQuestion& question, int& chosenType);

    CommandRunner m_runCommand;
    brisel::resultsview::ResultsModel m_model;
    QWidget* m_mainWindow = nullptr;
    EstimatesTable* m_rows;
    QTableView* m_table;
    QLabel* m_summary;
    QTabBar* m_chartTabs;
    QComboBox* m_chartList;
    ChartView* m_chartView;
    QSplitter* m_splitter;
    bool m_partsSized = false;
};

}  // namespace brisel::qt
