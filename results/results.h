// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::results {

/// One cell of an estimate row, read from the table's text.
struct Field {
    enum class Kind {
        empty,   ///< nothing but blanks
        number,  ///< a plain decimal number once its blanks are trimmed
        text,    ///< anything else, kept as it stands
    };
    Kind kind = Kind::empty;
    std::string text;   ///< the cell's bytes as the table holds them, blanks included
    double value = 0;   ///< the number, when kind is number
    int decimals = 0;   ///< digits printed after the point ("10.00" has 2), when kind is number
    bool exponent = false;  ///< printed with an exponent ("1.5E+03"), when kind is number
};

/// The estimate fields in the table's column order.
enum FieldIndex { n, standardError, confidenceLower, confidenceUpper, likelihoodLower,
                  likelihoodUpper, fieldCount };

/// One model-selection section of the table: the lines between its two separator lines.
struct SelectionSection {
    std::vector<std::string> models;    ///< the cells of the model-names line after its first
    std::vector<Field> criteria;        ///< the cells of the criteria line after its first
    std::string appropriateModel;       ///< e.g. "M(th)"; empty when the line names none
    std::vector<std::string> lines;     ///< every line of the section, as the table holds them
};

/// One line of the table below a header row.
struct EstimateRow {
    std::string label;                       ///< the Model column
    std::array<Field, fieldCount> fields;    ///< N, SE and the four bounds
    int section = -1;         ///< index into Results::sections of the section above; -1 if none
    bool appropriate = false; ///< the label's first model name is that section's appropriate one
    bool parsed = true;       ///< false for a line that is not seven cells: kept in `line` only
    std::string line;         ///< the whole line as the table holds it
};

/// What a table text holds, in table order. Nothing is dropped: a line that is neither part of a
/// section, a header row nor an estimate row is kept in `otherLines`. A line of seven cells is an
/// estimate row; any other line below a header row or a section is an estimate row that did not
/// parse, unless it is blank; blank lines and the lines above the first header row or section
/// are other lines.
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

/// Reads a table text as Brisel writes it (CR LF, lone CR or lone LF between lines), also one
/// edited by hand. Never fails: what does not parse is kept as text.
Results readTable(std::string_view tableText);

/// The first model name ("M(" up to its ")") in `text`, or empty.
std::string firstModelName(std::string_view text);

/// The number of animals captured that a listing states ("Number of animals captured, M(t+1),
/// was   173"), from its first such line; none when it states none or not as a number.
std::optional<double> animalsCaptured(std::string_view listing);

}  // namespace brisel::results
