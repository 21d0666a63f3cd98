// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a table text into typed results: its sections, header rows, estimate rows and notes,
// each estimate row matched with the listing row it was written as; and what a user is told of
// results without estimate rows.
#include "results.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brisel::results {
namespace {

constexpr std::string_view appropriatePhrase = "Appropriate model probably is";
constexpr std::array<std::string_view, 7> headerTitles = {
    "Model",         "N", "standarderror", "low 95%conf.int.", "upp 95%conf.int.", "low likelyhood",
    "upp likelyhood"};

// The table writes six lines between a section's two separator lines.
constexpr std::size_t sectionLineCount = 6;
// A hand-edited section whose closing separator went missing is looked for this far down.
constexpr std::size_t sectionSearchLimit = 8;

// The lines of `text`, broken at CR LF, a lone CR or a lone LF; a final empty line is not counted.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> splitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    cells.push_back(line.substr(start));
    return cells;
}

bool holdsModelName(std::string_view line) { return !firstModelName(line).empty(); }

// A line of hyphens alone, as the table writes above and below each section (79 of them); a
// hand-edited one may have lost a few or gained blanks around it.
bool isSeparator(std::string_view line) {
    const std::string_view hyphens = trimBlanks(line);
    return hyphens.size() >= 10 && hyphens.find_first_not_of('-') == std::string_view::npos;
}

bool isHeaderRow(std::string_view line) {
    // Most lines are told apart before they are split: a header row starts with "Model" and
    // has a tab between each two of its seven cells.
    if (!trimBlanks(line).starts_with(headerTitles[0]) ||
        std::count(line.begin(), line.end(), '\t') + 1 !=
            static_cast<std::ptrdiff_t>(headerTitles.size())) {
        return false;
    }
    const std::vector<std::string_view> cells = splitCells(line);
    if (cells.size() != headerTitles.size()) return false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (trimBlanks(cells[i]) != headerTitles[i]) return false;
    }
    return true;
}

// A line of seven cells whose label names a model: an estimate row, never a section's line.
bool isModelRow(std::string_view line) {
    const std::vector<std::string_view> cells = splitCells(line);
    return cells.size() == 1 + fieldCount && holdsModelName(cells[0]);
}

bool isBlankLine(std::string_view line) { return trimBlanks(line).empty(); }

// The cells of a split line after its first, which holds the line's title.
std::vector<std::string_view> cellsAfterTitle(std::string_view line) {
    std::vector<std::string_view> cells = splitCells(line);
    cells.erase(cells.begin());
    return cells;
}

// The words of a split line after its first, the line's title ("Model", "Criteria"), read as
// the listing printed the line: without the tabs that the table put `ahead` characters before
// each `mark` ("M" of the models line, 0; the point of the criteria line, 1), which join the
// text on either side. Words are split at blanks and the other tabs.
std::vector<std::string> wordsAfterTitleOfSplitLine(std::string_view line, char mark,
                                                    std::size_t ahead) {
    std::vector<std::string> words;
    std::string word;
    bool titleSeen = false;
    const auto endWord = [&] {
        if (word.empty()) return;
        if (titleSeen) words.push_back(std::move(word));
        titleSeen = true;
        word.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t' && i + ahead + 1 < line.size() && line[i + ahead + 1] == mark) continue;
        if (c == ' ' || c == '\t') {
            endWord();
        } else {
            word += c;
        }
    }
    endWord();
    return words;
}

// The models and criteria paired by their order in the two lines, whatever blanks or tabs
// stand between them: the table splits the lines at each "M" and ahead of each point, and a
// tab of the listing would add a cell of its own.
void readModelsAndCriteria(SelectionSection& section, std::string_view modelsLine,
                           std::string_view criteriaLine) {
    section.models = wordsAfterTitleOfSplitLine(modelsLine, 'M', 0);
    const std::vector<std::string> criteria = wordsAfterTitleOfSplitLine(criteriaLine, '.', 1);
    section.criteria.reserve(criteria.size());
    for (const std::string& word : criteria) section.criteria.push_back(readField(word));
}

// The model named after "Appropriate model probably is" on the first line that holds it; empty
// when none does.
std::string appropriateModelOf(std::span<const std::string> lines) {
    for (const std::string& line : lines) {
        const std::size_t at = line.find(appropriatePhrase);
        if (at != std::string::npos) {
            return firstModelName(std::string_view(line).substr(at + appropriatePhrase.size()));
        }
    }
    return {};
}

// Fills in what the section's lines say. The six lines the table writes are the marker line,
// listing lines i+1, i+2 (split at each "M"), i+3 (split ahead of each point), i+6 (which names
// the appropriate model) and i+7. A hand-edited section with another count of lines is read by
// what its lines hold: the first line whose cells name a model holds the models, the line below
// it the criteria. The appropriate model is the one named after "Appropriate model probably is".
void readSection(SelectionSection& section) {
    const std::vector<std::string>& lines = section.lines;
    section.appropriateModel = appropriateModelOf(lines);
    if (lines.size() == sectionLineCount) {
        readModelsAndCriteria(section, lines[2], lines[3]);
        return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\t') == std::string::npos) continue;
        bool namesModel = false;
        for (std::string_view cell : cellsAfterTitle(lines[i])) namesModel |= holdsModelName(cell);
        if (!namesModel) continue;
        const bool criteriaBelow =
            i + 1 < lines.size() && lines[i + 1].find('\t') != std::string::npos;
        readModelsAndCriteria(section, lines[i], criteriaBelow ? lines[i + 1] : std::string_view());
        break;
    }
}

}  // namespace

namespace {

// Finds for each estimate row of a table, in table order, the listing row it was written as.
class ListingRowMatcher {
public:
    explicit ListingRowMatcher(const ListingRowList& rows) : m_rows(rows) {}

    // The index of the listing row at `index`, when its label is `label`; it counts as matched.
    std::optional<std::size_t> matchAt(std::size_t index, std::string_view label) {
        if (index >= m_rows.size() || index < m_next || m_rows.label(index) != label) {
            return std::nullopt;
        }
        m_next = index + 1;
        return index;
    }

    // The index of the first listing row after the one matched last whose text is `line`; none
    // when none is.
    std::optional<std::size_t> match(std::string_view line) {
        // A table as the scan wrote it holds the rows in their order: the next one is it.
        if (m_next < m_rows.size() && m_rows.line(m_next) == line) return m_next++;
        // Rows left out or moved by hand are looked up, in an index made when first needed.
        if (!m_indexed) {
            for (std::size_t index = 0; index < m_rows.size(); ++index)
                m_indexesOf[m_rows.line(index)].push_back(index);
            m_indexed = true;
        }
        const auto found = m_indexesOf.find(line);
        if (found == m_indexesOf.end()) return std::nullopt;
        const std::vector<std::size_t>& indexes = found->second;
        const auto next = std::lower_bound(indexes.begin(), indexes.end(), m_next);
        if (next == indexes.end()) return std::nullopt;
        m_next = *next + 1;
        return *next;
    }

private:
    const ListingRowList& m_rows;
    std::unordered_map<std::string_view, std::vector<std::size_t>> m_indexesOf;
    bool m_indexed = false;
    std::size_t m_next = 0;
};

// The next estimate row to fill: a row read before, emptied but for the room of its line and
// label, which the next row's take again; or a new one.
EstimateRow& nextRow(std::vector<EstimateRow>& rows, std::size_t& used) {
    if (used == rows.size()) rows.emplace_back();
    EstimateRow& row = rows[used++];
    std::string line = std::move(row.line);
    std::string label = std::move(row.label);
    row = EstimateRow();
    line.clear();
    label.clear();
    row.line = std::move(line);
    row.label = std::move(label);
    return row;
}

}  // namespace

Results readTable(std::string_view tableText, const ListingRowList& listingRows) {
    Results results;
    readTableInto(tableText, listingRows, results);
    return results;
}

void readTableInto(std::string_view tableText, const ListingRowList& listingRows,
                   Results& results) {
    results.sections.clear();
    results.otherLines.clear();
    // The rows read before are filled anew, then those left over dropped.
    std::size_t rowsUsed = 0;
    ListingRowMatcher matcher(listingRows);
    // Estimate rows so far, and the sections whose appropriate model the listing told.
    std::size_t estimateRows = 0;
    std::vector<bool> toldByListing;
    const std::vector<std::string_view> lines = splitLines(tableText);
    // A table read against its listing's rows holds about as many.
    results.rows.reserve(std::min(lines.size(), listingRows.size()));
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::string_view line = lines[at];
        if (isSeparator(line)) {
            // The section's own lines end at the closing separator (normally seven lines down)
            // or, when that went missing, at the header row; without either, after six lines.
            std::size_t end = at + 1 + sectionLineCount;
            if (end >= lines.size() || !isSeparator(lines[end])) {
                end = at + 1;
                const std::size_t limit = std::min(lines.size(), at + 1 + sectionSearchLimit);
                while (end < limit && !isSeparator(lines[end]) && !isHeaderRow(lines[end])) ++end;
                if (end == limit) {
                    // Neither came: the section keeps at most its six lines and stops at the
                    // first estimate row that names a model.
                    end = at + 1;
                    while (end < lines.size() && end < at + 1 + sectionLineCount &&
                           !isModelRow(lines[end])) {
                        ++end;
                    }
                }
            }
            SelectionSection section;
            section.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                 lines.begin() + static_cast<std::ptrdiff_t>(end));
            readSection(section);
            results.sections.push_back(std::move(section));
            toldByListing.push_back(false);
            at = end;
            if (at < lines.size() && isSeparator(lines[at])) ++at;
            if (at < lines.size() && isHeaderRow(lines[at])) ++at;
            continue;
        }
        ++at;
        if (isHeaderRow(line)) continue;
        if (isBlankLine(line)) {
            results.otherLines.emplace_back(line);
            continue;
        }
        EstimateRow& row = nextRow(results.rows, rowsUsed);
        row.line.assign(line);
        row.section = static_cast<int>(results.sections.size()) - 1;
        std::optional<std::size_t> written = matcher.match(line);
        if (written && listingRows.cutByScan(*written)) {
            row.label.assign(listingRows.label(*written));
            for (std::size_t i = 0; i < fieldCount; ++i)
                row.fields[i] = listingRows.field(*written, i);
        } else if (const std::vector<std::string_view> cells = splitCells(line);
                   cells.size() == 1 + fieldCount) {
            row.label.assign(cells[0]);
            for (std::size_t i = 0; i < fieldCount; ++i) row.fields[i] = readField(cells[i + 1]);
            if (!written) written = matcher.matchAt(estimateRows, row.label);
        } else {
            row.parsed = false;
        }
        if (row.parsed) {
            ++estimateRows;
            row.model =
                written ? std::string(listingRows.model(*written)) : firstModelName(row.label);
            if (written) row.animalsCaptured = listingRows.animalsCaptured(*written);
            if (row.section >= 0) {
                SelectionSection& section = results.sections.back();
                // The listing's own appropriate line rules over the table's copy of it.
                if (written && !toldByListing.back()) {
                    section.appropriateModel = std::string(listingRows.appropriateModel(*written));
                    toldByListing.back() = true;
                }
                const std::string& appropriate = section.appropriateModel;
                row.appropriate = !appropriate.empty() && row.model == appropriate;
            }
        }
    }
    results.rows.resize(rowsUsed);
}

SelectionSection sectionOfLines(std::vector<std::string> lines) {
    SelectionSection section;
    section.lines = std::move(lines);
    readSection(section);
    return section;
}

std::string noEstimatesNote(std::size_t estimateRows, std::size_t sections) {
    if (estimateRows > 0) return {};
    return sections > 0 ? "holds no estimate rows"
                        : "holds no estimate rows and no model-selection section";
}

std::string noEstimatesNote(const Results& results) {
    const auto estimateRows =
        static_cast<std::size_t>(std::count_if(results.rows.begin(), results.rows.end(),
                                               [](const EstimateRow& row) { return row.parsed; }));
    return noEstimatesNote(estimateRows, results.sections.size());
}

std::optional<double> animalsCapturedOfSection(const Results& results, int section) {
    std::optional<double> count;
    // Rows stand in table order, so the rows of a section stand together: found without
    // walking every row, a chart per section costs no more than the rows it draws.
    struct BySection {
        bool operator()(const EstimateRow& row, int value) const { return row.section < value; }
        bool operator()(int value, const EstimateRow& row) const { return value < row.section; }
    };
    const auto [first, last] =
        std::equal_range(results.rows.begin(), results.rows.end(), section, BySection{});
    for (auto row = first; row != last; ++row) {
        if (!row->animalsCaptured) continue;
        if (count && *count != *row->animalsCaptured) return std::nullopt;
        count = row->animalsCaptured;
    }
    return count;
}

}  // namespace brisel::results
