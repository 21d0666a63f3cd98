// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart.h"
#include "results/results.h"
#include "scanned_listing.h"

/// The results window as plain C++: what each view shows and what each of its buttons does, for
/// every toolkit alike. A view shows the model's cells, its summary and its sections, asks the
/// user for the names the model suggests, and hands the chosen name back. Texts are UTF-8.
namespace brisel::resultsview {

/// One cell of the estimates table as the window shows it.
struct Cell {
    std::string text;
    bool number = false;    ///< a number: aligned to the right
    bool bold = false;      ///< the appropriate model's row
    bool tinted = false;    ///< not what its column holds: italics on a tinted ground
    bool spansRow = false;  ///< a line that is not an estimate row: its text spans the columns
    std::string hint;       ///< the cell's tool tip; empty for none
    bool operator==(const Cell&) const = default;
};

/// How the view lets the user pick a section's chart.
enum class Picker {
    none,  ///< one chart: nothing to pick
    tabs,  ///< a few: one tab each
    list,  ///< many: a drop-down list, which opens at once however long it is
};

/// The files the window writes.
enum class Save { workbook, csv, chart };

/// The file types that a save writes; a chart's types are those its backend can draw.
enum class FileType { xlsx, csv, png, svg, pdf, emf };

/// One file type of a save dialog's list.
struct FileTypeChoice {
    FileType type;
    std::string description;  ///< with its pattern: "CSV, comma-separated values (*.csv)"
    std::string extension;    ///< without its point: "csv"
};

/// What a save asks the user, and how: the dialog's title and object name, its file types, the
/// name offered, the folder it starts in, and a notice shown before it (empty for none).
struct SaveQuestion {
    Save save = Save::workbook;
    std::string title;
    std::string dialogName;
    std::vector<FileTypeChoice> types;
    /// The types that a typed extension chooses: those offered, and for a chart every type its
    /// backend draws (a PNG named for a chart too tall for one is refused with the reason).
    std::vector<FileType> named;
    std::string suggestedName;
    std::string folder;
    std::string notice;
};

/// The results window's model: the typed results of a table, each row with the facts the scan
/// of its listing gives, and every rule of the window that is not drawing.
class ResultsModel {
public:
    /// The number of columns of the estimates table.
    static constexpr int columnCount = 7;
    /// The most sections that get a tab each; more are picked from a list.
    static constexpr std::size_t mostTabs = 12;

    /// The title of `column` (0 to 6): "Model", "N", "SE", ...
    static const char* columnTitle(int column);

    /// Shows `tableText` (Windows-1252 bytes), each estimate row with its model and M(t+1) as
    /// the scan of `listingText` finds them (the listing is scanned only when the rows at hand
    /// are not its own, and the table holds something). `listingPath` (UTF-8) is the listing's
    /// file, empty for a pasted one: its name without folder and extension ("-" when pasted)
    /// names the listing in the exports. The section shown stays, when there still is one of its
    /// number. The texts are not kept. Only the chart of the section shown is made.
    void show(std::string_view tableText, std::string_view listingText,
              std::string_view listingPath);
    /// Takes the rows of a scan that ran anyway (Create Table's): a show of that listing reads
    /// its table against them instead of scanning the listing again.
    void takeScan(ScannedListing scan) { m_scan = std::move(scan); }

    /// The typed results shown.
    const results::Results& results() const { return m_results; }
    /// Every section's chart, in table order, made anew on each call (chart::chartsOf).
    std::vector<chart::Chart> charts() const { return chart::chartsOf(m_results); }

    std::size_t rowCount() const { return m_results.rows.size(); }
    /// The cell at `row` and `column` as shown; a note's text stands in its column 0.
    Cell cell(std::size_t row, int column) const;
    /// Whether `row` is a note, whose text spans the columns (Cell::spansRow), told without
    /// making its cell.
    bool spansRow(std::size_t row) const {
        return row < m_results.rows.size() && !m_results.rows[row].parsed;
    }
    /// How many rows the table shows before it scrolls: its rows, at least 3 and at most 12.
    int rowsInView() const;
    /// The line under the table: the counts, and what bold and tinted cells mean when shown.
    const std::string& summary() const { return m_summary; }

    /// The sections' charts: how many, what the picker shows for each, and which one a row is in.
    std::size_t sectionCount() const { return m_sectionNames.size(); }
    const std::string& sectionName(std::size_t section) const;
    Picker picker() const;
    /// The section of the chart that `row` is drawn in; none for a note.
    std::optional<std::size_t> sectionOfRow(std::size_t row) const;
    /// The section shown, and picking another; a section out of range is ignored.
    std::size_t shownSection() const { return m_shown; }
    void showSection(std::size_t section);
    /// Shows the section of `row`; false when that changes nothing.
    bool pickRow(std::size_t row);
    /// The chart of the section shown, one chart or none.
    std::span<const chart::Chart> shownChart() const;

    /// The listing's name in the exports: its file name without folder and extension, "-" when
    /// it was pasted.
    const std::string& listingName() const { return m_listingName; }

    /// What `save` asks; a chart offers `chartTypes` (what the backend draws, in its order),
    /// without PNG when the chart is too tall for one, which the notice then says.
    SaveQuestion question(Save save, std::span<const FileType> chartTypes = {}) const;
    /// The type that a chosen name writes: its own extension (in any case) when that names one of
    /// the question's `named` types, else the type chosen in the list (`chosenType`, an index of
    /// its types).
    static FileType typeOf(const SaveQuestion& question, std::string_view fileName, int chosenType);
    /// Remembers the folder of a chosen name: the next question starts there.
    void chose(std::string_view fileName);

    /// The bytes of the workbook or the CSV of the results shown.
    std::string tableBytes(FileType type) const;
    /// Saves `bytes` as the whole of `fileName` (UTF-8); the old file stays whole when that
    /// fails. Throws std::runtime_error with the one message of a failed save.
    static void saveBytes(std::string_view fileName, std::string_view bytes);

private:
    std::string summaryText() const;

    void makeShownChart();

    // What the scan of the listing shown last, or handed over, told of its rows: edits of the
    // table alone do not scan the listing again.
    ScannedListing m_scan;
    results::Results m_results;
    std::vector<std::string> m_sectionNames;
    // The chart of the section shown, the only one made: one chart, or none before a show.
    std::vector<chart::Chart> m_shownChart;
    std::vector<int> m_sectionOfRow;
    std::size_t m_shown = 0;
    std::string m_summary;
    std::string m_listingName = "-";
    std::string m_folder;
};

}  // namespace brisel::resultsview
