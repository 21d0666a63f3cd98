// SPDX-License-Identifier: GPL-3.0-or-later
#include "results_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "io/files.h"
#include "io/save_messages.h"
#include "results/writers.h"
#include "table/windows1252.h"

namespace brisel::resultsview {

namespace {

using results::EstimateRow;
using results::Field;

// Column 0 is the row's label, and column c after it shows `fields[c - 1]`, so the order here must
// follow that of the fields.
const char* const columnTitles[ResultsModel::columnCount] = {
    "Model", "N", "SE", "95% CI lower", "95% CI upper", "Likelihood lower", "Likelihood upper",
};

const char* const notANumberHint = "Not a number: shown as the table holds it";
const char* const notARowHint = "Not an estimate row of seven cells: shown as the table holds it";
const char* const appropriateHint = "The appropriate model of its model-selection section";

std::string utf8Of(const std::filesystem::path& path) {
    // Going through UTF-8 explicitly keeps names whole where the platform's narrow encoding is
    // another one. The copy is needed because `char8_t` strings do not convert to std::string.
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

FileTypeChoice choiceOf(FileType type) {
    // The extensions must be lower case: `typeOf` compares them with a lowered one.
    switch (type) {
        case FileType::xlsx:
            return {type, "Excel workbook (*.xlsx)", "xlsx"};
        case FileType::csv:
            return {type, "CSV, comma-separated values (*.csv)", "csv"};
        case FileType::png:
            return {type, "PNG image, twice the size for print (*.png)", "png"};
        case FileType::svg:
            return {type, "SVG drawing (*.svg)", "svg"};
        case FileType::pdf:
            return {type, "PDF document (*.pdf)", "pdf"};
        case FileType::emf:
            return {type, "EMF picture, for Word and PowerPoint (*.emf)", "emf"};
    }
    return {type, {}, {}};
}

// "SVG or PDF", "EMF": the types a notice names.
std::string typeNames(std::span<const FileTypeChoice> types) {
    std::string names;
    for (std::size_t index = 0; index < types.size(); ++index) {
        // The last name is joined by "or", the ones between by commas: three types read "SVG, PDF
        // or EMF".
        if (index > 0) names += index + 1 == types.size() ? " or " : ", ";
        // The cast to unsigned char matters because toupper is undefined for negative values.
        for (const char letter : types[index].extension)
            names += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    return names;
}

bool isTinted(const EstimateRow& row, int column) {
    if (!row.parsed) return true;
    // Column 0 holds the label, which may be any text, and the test also keeps the index from
    // going below 0.
    return column > 0 && row.fields[static_cast<std::size_t>(column - 1)].kind == Field::Kind::text;
}

}  // namespace

const char* ResultsModel::columnTitle(int column) {
    return column >= 0 && column < columnCount ? columnTitles[column] : "";
}

void ResultsModel::show(std::string_view tableText, std::string_view listingText,
                        std::string_view listingPath) {
    // An empty table reads the same against any rows: a listing just loaded is not scanned.
    if (!tableText.empty() && !m_scan.isOf(listingText)) m_scan = ScannedListing::scan(listingText);
    // Named as brisel-table names a listing file: ".txt" stays ".txt".
    const std::filesystem::path path = io::pathOf(listingPath);
    std::string listingName = listingPath.empty() ? "-" : utf8Of(path.stem());
    // The first listing with a path sets the folder. After that it stays, whatever listing is
    // shown, until `chose` changes it. Both names are kept in locals for now, so a show that fails
    // leaves the old ones.
    std::string folder = m_folder.empty() && !listingPath.empty()
                             ? utf8Of(std::filesystem::absolute(path).parent_path())
                             : m_folder;
    // Read into the results shown before, whose room is already the process's. A show that
    // fails shows nothing rather than the rows of one table with the sections of another.
    try {
        m_shownChart.clear();
        results::readTableInto(tableText, m_scan.rows(), m_results);
        m_sectionNames = chart::chartNames(m_results);
        // Each estimate row is drawn in its section's chart, after the chart of the rows above
        // any section when there is one (chart::chartsOf's order).
        const bool rowsAbove = m_sectionNames.size() > m_results.sections.size();
        // -1 marks a note, which is in no chart; `sectionOfRow` turns it into an empty result.
        m_sectionOfRow.assign(m_results.rows.size(), -1);
        for (std::size_t row = 0; row < m_results.rows.size(); ++row) {
            const EstimateRow& estimate = m_results.rows[row];
            // With three charts for two sections, the first chart holds the rows above them, so a
            // row of section 1 belongs to chart 2.
            if (estimate.parsed) m_sectionOfRow[row] = estimate.section + (rowsAbove ? 1 : 0);
        }
        // This must come before the chart is made, which takes `m_shown` as its index.
        if (m_shown >= m_sectionNames.size()) m_shown = 0;
        makeShownChart();
        m_summary = summaryText();
    } catch (...) {
        // The scan is kept, as it depends on the listing and not on the table that failed. The
        // caller still gets the exception.
        m_results = {};
        m_sectionNames.clear();
        m_sectionOfRow.clear();
        m_shownChart.clear();
        m_shown = 0;
        m_summary.clear();
        throw;
    }
    // Reached only when the table was read, so the name in the exports changes together with the
    // results.
    m_listingName = std::move(listingName);
    m_folder = std::move(folder);
}

Cell ResultsModel::cell(std::size_t row, int column) const {
    // A position outside the table gives an empty cell, so callers need not check it.
    if (row >= m_results.rows.size() || column < 0 || column >= columnCount) return {};
    const EstimateRow& estimate = m_results.rows[row];
    Cell shown;
    shown.bold = estimate.appropriate;
    shown.tinted = isTinted(estimate, column);
    if (!estimate.parsed) {
        // The whole line stands in column 0. The other cells stay empty but carry the same marks
        // and hint.
        if (column == 0) shown.text = table::utf8OfWindows1252(estimate.line);
        shown.spansRow = true;
        shown.hint = notARowHint;
        return shown;
    }
    if (column == 0) {
        shown.text = table::utf8OfWindows1252(estimate.label);
        if (estimate.appropriate) shown.hint = appropriateHint;
        return shown;
    }
    const Field& field = estimate.fields[static_cast<std::size_t>(column - 1)];
    shown.number = field.kind == Field::Kind::number;
    // A number shows as printed, without the blank that the listing put after it.
    shown.text = table::utf8OfWindows1252(shown.number ? results::trimBlanks(field.text)
                                                       : std::string_view(field.text));
    if (shown.tinted) shown.hint = notANumberHint;
    return shown;
}

int ResultsModel::rowsInView() const {
    // No rows give 3, seven give 7 and forty give 12. Clamping before the cast also keeps a huge
    // count within an int.
    return static_cast<int>(std::clamp<std::size_t>(m_results.rows.size(), 3, 12));
}

std::string ResultsModel::summaryText() const {
    std::size_t parsed = 0;
    bool tinted = false;
    bool appropriate = false;
    for (const EstimateRow& row : m_results.rows) {
        // Notes are left out of the count, so it can be smaller than the number of rows shown.
        if (row.parsed) ++parsed;
        appropriate = appropriate || row.appropriate;
        for (int column = 0; column < columnCount; ++column)
            tinted = tinted || isTinted(row, column);
    }
    const std::size_t sections = m_results.sections.size();
    std::string text = std::to_string(parsed) +
                       (parsed == 1 ? " estimate row, " : " estimate rows, ") +
                       std::to_string(sections) +
                       (sections == 1 ? " model-selection section." : " model-selection sections.");
    // What bold and tinted cells mean, where the table shows them. Picked at run time, each
    // text stays whole in the program, where the package's spelling check reads it.
    static const char* const notes[] = {
        "",
        " Bold: the appropriate model.",
        " Italic on a tinted ground: not a number or not an estimate row, shown as the table "
        "holds it.",
        " Bold: the appropriate model. Italic on a tinted ground: not a number or not an "
        "estimate row, shown as the table holds it.",
    };
    // Bold counts 1 and tinted 2, so the order of the notes is fixed: a table with both takes the
    // last, number 3.
    text += notes[(appropriate ? 1 : 0) + (tinted ? 2 : 0)];
    return text;
}

const std::string& ResultsModel::sectionName(std::size_t section) const {
    // The function returns a reference, so the empty name has to outlive the call.
    static const std::string none;
    return section < m_sectionNames.size() ? m_sectionNames[section] : none;
}

Picker ResultsModel::picker() const {
    // Two to twelve charts get tabs, thirteen or more the list.
    if (m_sectionNames.size() < 2) return Picker::none;
    return m_sectionNames.size() <= mostTabs ? Picker::tabs : Picker::list;
}

std::optional<std::size_t> ResultsModel::sectionOfRow(std::size_t row) const {
    // The bounds are checked first, so a row beyond the table gives the same empty answer as a
    // note.
    if (row >= m_sectionOfRow.size() || m_sectionOfRow[row] < 0) return std::nullopt;
    return static_cast<std::size_t>(m_sectionOfRow[row]);
}

void ResultsModel::showSection(std::size_t section) {
    // Choosing the section already shown returns early, which spares making its chart again.
    if (section >= m_sectionNames.size() || section == m_shown) return;
    m_shown = section;
    makeShownChart();
}

bool ResultsModel::pickRow(std::size_t row) {
    const std::optional<std::size_t> section = sectionOfRow(row);
    // False covers a note, a row out of range and a row of the section already shown, so a view
    // can tell from it whether the chart has changed.
    if (!section || *section == m_shown) return false;
    showSection(*section);
    return true;
}

void ResultsModel::makeShownChart() {
    m_shownChart.clear();
    // Before a show, or after one that failed, there are no names and the chart stays empty.
    if (m_shown < m_sectionNames.size()) m_shownChart.push_back(chart::chartAt(m_results, m_shown));
}

std::span<const chart::Chart> ResultsModel::shownChart() const { return m_shownChart; }

SaveQuestion ResultsModel::question(Save save, std::span<const FileType> chartTypes) const {
    SaveQuestion asked;
    asked.save = save;
    asked.folder = m_folder;
    // A pasted listing has no file name to start from.
    std::string name = m_listingName == "-" ? std::string("results") : m_listingName;
    switch (save) {
        case Save::workbook:
            asked.title = "Save Workbook";
            asked.dialogName = "saveWorkbookDialog";
            asked.types = {choiceOf(FileType::xlsx)};
            asked.named = {FileType::xlsx};
            break;
        case Save::csv:
            asked.title = "Save CSV";
            asked.dialogName = "saveCsvDialog";
            asked.types = {choiceOf(FileType::csv)};
            asked.named = {FileType::csv};
            break;
        case Save::chart: {
            asked.title = "Save Chart";
            asked.dialogName = "saveChartDialog";
            const std::span<const chart::Chart> shown = shownChart();
            // The picture is measured only when there is a chart, so with nothing shown `fitsPng`
            // is false and PNG is not offered either.
            const bool fitsPng = !shown.empty() && chart::pictureOf(shown).fitsPng();
            for (const FileType type : chartTypes) {
                if (type != FileType::png || fitsPng) asked.types.push_back(choiceOf(type));
            }
            // PNG stays among the named types even when it is not offered. So `typeOf` still
            // recognises a typed ".png" instead of falling back to the type chosen in the list.
            asked.named.assign(chartTypes.begin(), chartTypes.end());
            if (!fitsPng && !shown.empty()) {
                // Said before a name is asked for, and the dialog offers only what can be written.
                asked.notice = "The chart has " + std::to_string(shown[0].rows.size()) +
                               " rows, more than a PNG picture holds (at most " +
                               std::to_string(chart::mostPngRows()) + "). It can be saved as " +
                               typeNames(asked.types) + ".";
            }
            // The number counts from 1: with several sections, the third chart of "birds" is
            // offered as "birds-chart-3". A single chart gets no number.
            name += m_sectionNames.size() > 1 ? "-chart-" + std::to_string(m_shown + 1) : "-chart";
            break;
        }
    }
    // The first type offered gives the extension, so for a chart the order of `chartTypes` decides
    // it. Without types the name has none.
    asked.suggestedName = name + (asked.types.empty() ? "" : "." + asked.types.front().extension);
    return asked;
}

FileType ResultsModel::typeOf(const SaveQuestion& question, std::string_view fileName,
                              int chosenType) {
    std::string extension = utf8Of(io::pathOf(fileName).extension());
    // The path gives the extension with its point, while the choices hold it without: ".CSV"
    // becomes "csv" once lowered below.
    if (!extension.empty()) extension.erase(0, 1);
    for (char& letter : extension)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    // A typed extension goes before the list: "plot.svg" is written as SVG even with PDF chosen
    // there. An unknown one falls through to the list.
    for (const FileType type : question.named) {
        if (choiceOf(type).extension == extension) return type;
    }
    if (question.types.empty()) return FileType::xlsx;
    // An index out of range, such as -1 for no choice, takes the first type.
    const std::size_t chosen =
        chosenType >= 0 && static_cast<std::size_t>(chosenType) < question.types.size()
            ? static_cast<std::size_t>(chosenType)
            : 0;
    return question.types[chosen].type;
}

void ResultsModel::chose(std::string_view fileName) {
    // The folder is made absolute now, so a later change of the working directory does not move
    // it.
    m_folder = utf8Of(std::filesystem::absolute(io::pathOf(fileName)).parent_path());
}

std::string ResultsModel::tableBytes(FileType type) const {
    // The exports take a list of named results; here it holds one, a copy of the results shown.
    // Every type other than CSV gives the workbook.
    const std::vector<results::NamedResults> runs = {{m_listingName, m_results}};
    return type == FileType::csv ? results::csvBytes(runs) : results::workbookBytes(runs);
}

void ResultsModel::saveBytes(std::string_view fileName, std::string_view bytes) {
    try {
        io::saveFile(io::pathOf(fileName), bytes, io::Waiting::refuse);
    } catch (const io::FileError& error) {
        throw std::runtime_error(io::saveErrorMessage(error, fileName));
    }
}

}  // namespace brisel::resultsview
