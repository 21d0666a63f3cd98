// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "results.h"

// What each cell of the exports holds, decided once for the workbook and the CSV.
namespace brisel::results::cells {

inline constexpr std::array<std::string_view, 11> estimateTitles = {"Listing",
                                                                    "Model",
                                                                    "Label",
                                                                    "N",
                                                                    "SE",
                                                                    "95% CI lower",
                                                                    "95% CI upper",
                                                                    "likelihood lower",
                                                                    "likelihood upper",
                                                                    "M(t+1)",
                                                                    "Appropriate"};
inline constexpr std::array<std::string_view, 5> selectionTitles = {"Listing", "Section", "Model",
                                                                    "Criterion", "Appropriate"};

/// One cell of an output row.
struct Cell {
    enum class Kind { empty, number, text, boolean };
    Kind kind = Kind::empty;
    std::string_view text;  ///< the table's bytes: a number as printed, or the text
    const Field* number = nullptr;
    bool windows1252 = true;  ///< false for a listing name, which is already UTF-8 or close to it
    bool truth = false;
};

using EstimateCells = std::array<Cell, estimateTitles.size()>;
using SelectionCells = std::array<Cell, selectionTitles.size()>;

/// The Listing column's text for a listing's name: kept when it is UTF-8, as file names usually
/// are, and taken as Windows-1252 otherwise.
std::string listingText(std::string_view name);

/// The cells of one row of the "Estimates" sheet: an estimate row with its model, label and
/// numbers, a note with its whole line as the label. `listing` is the Listing column's text and
/// `section` the row's section (none above any); `animalsCaptured` holds what the M(t+1) cell
/// points to, and must live as long as the cells.
EstimateCells estimateCells(std::string_view listing, const SelectionSection* section,
                            const EstimateRow& row, Field& animalsCaptured);

/// The cells of the "Model selection" sheet's row for the `index`th model of `section`, which is
/// the `number`th of its listing; `numberField` holds what the Section cell points to.
SelectionCells selectionCells(std::string_view listing, const SelectionSection& section,
                              std::size_t index, Field& numberField);

/// How many rows `section` gives the "Model selection" sheet: one per model or criterion.
std::size_t selectionRowCount(const SelectionSection& section);

/// A workbook cell's text: UTF-8, an underscore that starts something like "_x0041_" escaped
/// itself ("_x005F_") so that a reader shows the text as it stands, cut to the characters a cell
/// holds.
std::string workbookText(std::string_view text, bool windows1252);

/// The characters of UTF-8 text.
std::size_t characterCount(std::string_view utf8);

}  // namespace brisel::results::cells
