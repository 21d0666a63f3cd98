// SPDX-License-Identifier: GPL-3.0-or-later
// The rows that a scan of a listing writes, as ListingRow: each row's label and values as the
// listing states them, its model, M(t+1) and the appropriate model of its section.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "results.h"
#include "table/line_list.h"
#include "table/pieces.h"
#include "table/scan.h"

namespace brisel::results {

ListingRow listingRowOf(const table::RowFacts& facts) {
    ListingRow row;
    row.line = std::string(facts.row);
    row.model = std::string(facts.model);
    const Field count = readField(facts.animalsCaptured);
    if (count.kind == Field::Kind::number) row.animalsCaptured = count.value;
    row.appropriateModel = std::string(facts.appropriateModel);

    // The row is the label and a tab ahead of each value; the standard error is two parts.
    const std::string standardErrorCut = std::string(facts.cut[1]).append(facts.cut[2]);
    const std::array<std::string_view, fieldCount> cut = {
        facts.cut[0], standardErrorCut, facts.cut[3], facts.cut[4], facts.cut[5], facts.cut[6]};
    std::size_t valuesSize = fieldCount;
    for (const std::string_view value : cut) valuesSize += value.size();
    row.label =
        std::string(facts.row.substr(0, facts.row.size() - std::min(valuesSize, facts.row.size())));

    const std::array<std::string_view, fieldCount>& stated = facts.stated;
    // The number the line states rules over the cut, which a tab can move onto another number
    // as well ("interval\t184" cut as "84").
    for (std::size_t i = 0; i < fieldCount; ++i) {
        row.fields[i] = readField(stated[i]);
        if (row.fields[i].kind != Field::Kind::number) row.fields[i] = readField(cut[i]);
    }
    return row;
}

std::vector<ListingRow> listingRows(std::string_view listing) {
    std::vector<ListingRow> rows;
    table::TextLineList table, log;
    // In pieces, as Create Table scans: a large listing on several processors at once.
    table::scanTextInPieces(listing, table, log, [&rows](const table::RowFacts& facts) {
        rows.push_back(listingRowOf(facts));
    });
    return rows;
}

}  // namespace brisel::results
