// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/scan.h"

namespace brisel::results {

/// One cell of an estimate row, read from the table's text.
struct Field {
    enum class Kind : std::uint8_t {
        empty,   ///< nothing but blanks
        number,  ///< a plain decimal number once its blanks are trimmed
        text,    ///< anything else, kept as it stands
    };
    // Largest first: a table of many rows holds six fields a row.
    std::string text;  ///< the cell's bytes as the table holds them, blanks included
    double value = 0;  ///< the number, when kind is number
    int decimals = 0;  ///< digits printed after the point ("10.00" has 2), when kind is number
    Kind kind = Kind::empty;
    bool exponent = false;  ///< printed with an exponent ("1.5E+03"), when kind is number
};

/// The estimate fields in the table's column order.
enum FieldIndex {
    n,
    standardError,
    confidenceLower,
    confidenceUpper,
    likelihoodLower,
    likelihoodUpper,
    fieldCount
};

/// One model-selection section of the table: the lines between its two separator lines.
struct SelectionSection {
    std::vector<std::string> models;  ///< the cells of the model-names line after its first
    std::vector<Field> criteria;      ///< the cells of the criteria line after its first
    std::string appropriateModel;     ///< e.g. "M(th)"; empty when the line names none
    std::vector<std::string> lines;   ///< every line of the section, as the table holds them
};

/// One line of the table outside the sections and header rows: an estimate row, or a note.
struct EstimateRow {
    std::string label;                     ///< the Model column
    std::array<Field, fieldCount> fields;  ///< N, SE and the four bounds
    std::string model;  ///< the row's model, e.g. "M(th)"; empty when none is known
    std::optional<double> animalsCaptured;  ///< M(t+1) above the row's estimate, when known
    int section = -1;          ///< index into Results::sections of the section above; -1 if none
    bool appropriate = false;  ///< the row's model is the one its section names appropriate
    bool parsed = true;        ///< false for a note, a line that is not seven cells: kept in `line`
    std::string line;          ///< the whole line as the table holds it
};

/// What a table text holds, in table order. Nothing is dropped: a line of seven cells is an
/// estimate row; any other line that is neither blank nor part of a section or a header row is
/// a note, kept among the rows where it stands; blank lines are kept in `otherLines`.
struct Results {
    std::vector<SelectionSection> sections;
    std::vector<EstimateRow> rows;
    std::vector<std::string> otherLines;
};

/// The cell read by the number rule: blanks only is empty; a plain decimal number once its blanks
/// are trimmed ("-3.2", "10.00", "1.5E+03", ".5", "5.") is a number; anything else is text.
/// NaN, infinity, hexadecimal and numbers beyond the range of a double are text.
Field readField(std::string_view cell);

/// `text` without the blanks (spaces and tabs) at both ends.
std::string_view trimBlanks(std::string_view text);

/// What the scan of a listing tells of one estimate row it wrote, beside the row's text.
struct ListingRow {
    std::string line;                       ///< the row as the scan wrote it into the table
    std::string model;                      ///< e.g. "M(th)"; empty when none is named
    std::optional<double> animalsCaptured;  ///< M(t+1), when stated as a number above the row
    std::string label{};                    ///< the row's label, as the scan cut it
    /// N, SE and the four bounds: the number that the value's listing line states for it, read
    /// by words whatever blanks or tabs stand between ("estimate is", "standard error",
    /// "interval" lower "to" upper), which a tab cannot move; where the line states none, the
    /// value as the scan cut it, by the number rule.
    std::array<Field, fieldCount> fields{};
    /// The model that the listing's "Appropriate model probably is" line of the row's
    /// model-selection section names; empty when the section has no such line, or none stands
    /// above the row.
    std::string appropriateModel{};
};

/// The rows that one scan wrote, as ListingRow tells them, kept small: a scanned row keeps the
/// texts its facts point to, one after the other in one buffer, and is read by the number rule
/// only when asked. Holding the rows of a large listing costs a fraction of the listing, and
/// adding a row seldom allocates.
class ListingRowList {
public:
    ListingRowList() = default;
    /// Rows made one by one, by other means than a scan; taken where a list is asked for.
    ListingRowList(std::span<const ListingRow> rows);
    ListingRowList(const std::vector<ListingRow>& rows)
        : ListingRowList(std::span<const ListingRow>(rows)) {}

    /// Adds the row that a scan's `facts` tell of.
    void add(const table::RowFacts& facts);
    void add(const ListingRow& row);

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    /// The row at `index`, whole.
    ListingRow row(std::size_t index) const;

    // The parts of the row at `index`; the texts view the list's.
    std::string_view line(std::size_t index) const;
    std::string_view label(std::size_t index) const;
    std::string_view model(std::size_t index) const;
    std::string_view appropriateModel(std::size_t index) const;
    std::optional<double> animalsCaptured(std::size_t index) const;
    Field field(std::size_t index, std::size_t field) const;
    /// Whether the row holds its label and values as the scan cut them; a row made by other
    /// means may hold only its line, which is then read by its cells.
    bool cutByScan(std::size_t index) const;

private:
    // A scanned row's texts stand from `start` on: its line (which holds the label and the cut
    // values), model, M(t+1), appropriate model and the six stated values. A row made by other
    // means is kept whole in `m_made`, at `start`.
    struct PackedRow {
        std::size_t start = 0;
        std::uint32_t lineSize = 0;
        std::uint32_t modelSize = 0;
        std::uint32_t countSize = 0;
        std::uint32_t appropriateSize = 0;
        std::array<std::uint32_t, fieldCount> statedSizes{};
        std::array<std::uint32_t, 7> cutSizes{};
        bool made = false;
    };

    std::string_view text(std::size_t at, std::uint32_t size) const {
        return {m_texts.data() + at, size};
    }
    std::size_t labelSize(const PackedRow& packed) const;

    std::string m_texts;
    std::vector<PackedRow> m_rows;
    std::vector<ListingRow> m_made;
};

/// The facts a scan hands over, as a ListingRow.
ListingRow listingRowOf(const table::RowFacts& facts);

/// The rows that the scan of `listing` writes, in order, each with its model and M(t+1).
ListingRowList listingRows(std::string_view listing);

/// Reads a table text as Brisel writes it (CR LF, lone CR or lone LF between lines), also one
/// edited by hand. Never fails: what does not parse is kept as text. A line with the text of the
/// first of `listingRows` after the one matched last is that estimate row, whatever its cells:
/// its label, values, model, M(t+1) and whether it is appropriate come from the listing. Any
/// other line of seven cells is an estimate row read by its cells; when its label is the label
/// of the listing row at its place among the estimate rows (a value edited), it keeps that
/// row's model, M(t+1) and appropriateness, and otherwise (no listing at hand) takes the first
/// model name of its label and no M(t+1). A section's appropriate model is the one named after
/// "Appropriate model probably is" in the listing, where its rows tell it, else in its lines.
Results readTable(std::string_view tableText, const ListingRowList& listingRows = {});
/// Reads as readTable does into `results`, emptied first: the room its vectors had is used
/// again, so that reading one table after another does not ask for that room anew. When it
/// throws (out of memory), `results` holds part of what was read, for the caller to empty.
void readTableInto(std::string_view tableText, const ListingRowList& listingRows, Results& results);

/// The section of `lines`, the lines between a section's two separator lines as the table holds
/// them: its models and criteria paired by their order, its appropriate model from the line that
/// holds "Appropriate model probably is".
SelectionSection sectionOfLines(std::vector<std::string> lines);

/// The first model name ("M(", letters, ")") in `text`, or empty; "M(t+1)" is none.
std::string firstModelName(std::string_view text);

/// The words of `text`, split at blanks and tabs.
std::vector<std::string_view> wordsOf(std::string_view text);

/// What a user is told of a listing that gave `estimateRows` estimate rows and `sections`
/// model-selection sections: "holds no estimate rows", with " and no model-selection section"
/// when it has none either; empty when it holds estimate rows.
std::string noEstimatesNote(std::size_t estimateRows, std::size_t sections);
/// The same for the results of a listing; notes (lines that are no estimate row) do not count.
std::string noEstimatesNote(const Results& results);

/// M(t+1) of the rows of `section` (-1: the rows above any section): the value they state,
/// none when no row states one or when they state different ones.
std::optional<double> animalsCapturedOfSection(const Results& results, int section);

}  // namespace brisel::results
