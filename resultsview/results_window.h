// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/qt/qt_chart.h"
#include "results/results.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTabBar;
class QTableView;

namespace qtPlatform {
class ChartView;
}

namespace brisel::resultsview {

class EstimatesModel;

/// The results window: the table's estimate rows as typed values, a forest plot of each
/// model-selection section, and buttons that save the workbook, the CSV and the chart, and
/// copy the chart.
class ResultsWindow : public QWidget {
public:
    /// Runs one command of the window's buttons; an error that leaves the command is the
    /// runner's to show, once.
    using CommandRunner = std::function<void(const std::function<void()>& command)>;

    explicit ResultsWindow(CommandRunner runCommand);
    ~ResultsWindow() override;

    /// Shows what `tableText` holds, each estimate row with its model and M(t+1) as the scan of
    /// `listingText` finds them (a row the listing did not give takes its label's model).
    /// `listingPath` is the listing's file, empty for a pasted one: its name without folder and
    /// extension ("-" when pasted) names the listing in the exports, and starts the offered file
    /// names. The texts are not kept.
    void showResults(std::string_view tableText, std::string_view listingText,
                     const QString& listingPath);

    /// Closes this window whenever `mainWindow` closes.
    void closeWith(QWidget* mainWindow);

    /// The typed results shown.
    const results::Results& results() const { return m_results; }
    /// The charts, one per tab, in table order.
    const std::vector<chart::Chart>& charts() const { return m_charts; }

    /// Asks for a file name and saves the Excel workbook there. Throws with the user's message.
    void saveWorkbook();
    /// Asks for a file name and saves the CSV there. Throws with the user's message.
    void saveCsv();
    /// Asks for a file name and a type (PNG, SVG or PDF) and saves the chart of the tab shown.
    /// Throws with the user's message.
    void saveChart();
    /// Puts the chart of the tab shown on the clipboard as an image.
    void copyChart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const QString& name, const QString& caption,
                           void (ResultsWindow::*command)());
    void showChart(int tab);
    void sizeParts();
    void showChartOfRow(int tableRow);
    QString summary() const;
    std::span<const chart::Chart> shownChart() const;
    /// Asks for a file name in a save dialog; empty when cancelled. `chosenFilter` receives the
    /// index of the file type chosen.
    QString askFileName(const QString& name, const QString& title, const QStringList& filters,
                        const QString& suggested, int* chosenFilter = nullptr);
    /// Saves `bytes` as the whole of `path`; the old file stays whole when that fails.
    void saveBytes(const QString& path, std::string_view bytes);
    QString suggestedName(const QString& suffix) const;

    CommandRunner m_runCommand;
    // What the scan of the listing shown last told of its rows, and that listing's size and
    // hash: edits of the table alone do not scan the listing again.
    std::vector<results::ListingRow> m_listingRows;
    std::size_t m_listingSize = 0;
    std::size_t m_listingHash = 0;
    bool m_listingScanned = false;
    results::Results m_results;
    std::vector<chart::Chart> m_charts;
    std::vector<int> m_chartOfRow;
    QString m_listingName;
    QString m_folder;
    QWidget* m_mainWindow = nullptr;

    EstimatesModel* m_model;
    QTableView* m_table;
    QLabel* m_summary;
    QTabBar* m_chartTabs;
    qtPlatform::ChartView* m_chartView;
    QSplitter* m_splitter;
    bool m_partsSized = false;
};

}  // namespace brisel::resultsview
