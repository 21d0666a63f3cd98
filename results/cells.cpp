// SPDX-License-Identifier: GPL-3.0-or-later
#include "cells.h"

#include <algorithm>
#include <charconv>

#include "table/windows1252.h"

namespace brisel::results::cells {
namespace {

// The most characters a workbook cell holds.
constexpr std::size_t cellLimit = 32767;

bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) || code == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// At `at`, text that a workbook reader would take for an escaped character ("_x0041_" for "A").
bool looksEscaped(std::string_view text, std::size_t at) {
    return at + 7 <= text.size() && text[at] == '_' && text[at + 1] == 'x' &&
           isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]) && isHexDigit(text[at + 4]) &&
           isHexDigit(text[at + 5]) && text[at + 6] == '_';
}

// Whether a row's model is the one its section names appropriate; unknown without one.
std::optional<bool> isAppropriate(const SelectionSection* section, const EstimateRow& row) {
    if (!row.parsed || section == nullptr || section->appropriateModel.empty()) {
        return std::nullopt;
    }
    return row.appropriate;
}

std::optional<bool> isAppropriate(const SelectionSection& section, std::string_view model) {
    if (section.appropriateModel.empty() || trimBlanks(model).empty()) return std::nullopt;
    return firstModelName(model) == section.appropriateModel;
}

// A text cell, without the blanks at its ends as numbers are.
Cell textCell(std::string_view text) {
    Cell cell;
    text = trimBlanks(text);
    if (!text.empty()) {
        cell.kind = Cell::Kind::text;
        cell.text = text;
    }
    return cell;
}

Cell fieldCell(const Field& field) {
    if (field.kind == Field::Kind::text) return textCell(field.text);
    Cell cell;
    if (field.kind == Field::Kind::number) {
        cell.kind = Cell::Kind::number;
        cell.text = trimBlanks(field.text);
        cell.number = &field;
    }
    return cell;
}

// A number that was read, not printed in the table, as its shortest decimal form gives it.
Field numberField(std::optional<double> value) {
    if (!value) return {};
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *value).ptr;
    return readField(
        std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

// The Listing column: a file's name as it is, blanks included.
Cell listingNameCell(std::string_view utf8Name) {
    Cell cell;
    if (!utf8Name.empty()) {
        cell.kind = Cell::Kind::text;
        cell.text = utf8Name;
        cell.windows1252 = false;
    }
    return cell;
}

Cell booleanCell(std::optional<bool> value) {
    Cell cell;
    if (value) {
        cell.kind = Cell::Kind::boolean;
        cell.truth = *value;
    }
    return cell;
}

}  // namespace

// The Listing column names a file: its name is kept when it is UTF-8 already, as file names
// usually are, and taken as Windows-1252 otherwise.
std::string listingText(std::string_view name) {
    return isValidUtf8(name) ? std::string(name) : table::utf8OfWindows1252(name);
}

// A workbook cell's text: UTF-8, an underscore that starts something like "_x0041_" escaped
// itself ("_x005F_") so that a reader shows the text as it stands, cut to the characters a cell
// holds.
std::string workbookText(std::string_view text, bool windows1252) {
    const std::string utf8 = windows1252 ? table::utf8OfWindows1252(text) : std::string(text);
    std::string out;
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::string_view piece = "_x005F_";
        std::size_t advance = 1;
        std::size_t width = piece.size();
        if (!looksEscaped(utf8, at)) {
            while (at + advance < utf8.size() &&
                   (static_cast<unsigned char>(utf8[at + advance]) & 0xC0) == 0x80) {
                ++advance;
            }
            piece = std::string_view(utf8).substr(at, advance);
            width = 1;
        }
        if (characters + width > cellLimit) break;
        out += piece;
        characters += width;
        at += advance;
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

EstimateCells estimateCells(std::string_view listing, const SelectionSection* section,
                            const EstimateRow& row, Field& animalsCaptured) {
    EstimateCells cells;
    cells[0] = listingNameCell(listing);
    if (row.parsed) {
        cells[1] = textCell(row.model);
        cells[2] = textCell(row.label);
        for (std::size_t i = 0; i < fieldCount; ++i) cells[3 + i] = fieldCell(row.fields[i]);
        animalsCaptured = numberField(row.animalsCaptured);
        cells[9] = fieldCell(animalsCaptured);
        cells[10] = booleanCell(isAppropriate(section, row));
    } else {
        cells[2] = textCell(row.line);
    }
    return cells;
}

std::size_t selectionRowCount(const SelectionSection& section) {
    return std::max(section.models.size(), section.criteria.size());
}

SelectionCells selectionCells(std::string_view listing, const SelectionSection& section,
                              std::size_t index, Field& numberField) {
    const std::string_view model =
        index < section.models.size() ? std::string_view(section.models[index]) : "";
    SelectionCells cells;
    cells[0] = listingNameCell(listing);
    cells[1] = fieldCell(numberField);
    cells[2] = textCell(model);
    if (index < section.criteria.size()) cells[3] = fieldCell(section.criteria[index]);
    cells[4] = booleanCell(isAppropriate(section, model));
    return cells;
}

}  // namespace brisel::results::cells
