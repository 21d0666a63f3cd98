// SPDX-License-Identifier: GPL-3.0-or-later
// The rows that a scan of a listing writes, kept in a ListingRowList: each row's label and
// values as the listing states them, its model, M(t+1) and the appropriate model of its section.
#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "results.h"
#include "table/line_list.h"
#include "table/pieces.h"
#include "table/scan.h"

namespace brisel::results {

namespace {

std::uint32_t sizeOf(std::string_view text) {
    // A row's texts come from lines of the listing, which the scan cuts far shorter than this.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return static_cast<std::uint32_t>(text.size());
}

// The row is the label and a tab ahead of each value; the standard error is its two cut
// parts, which no tab separates.
constexpr std::size_t tabsInRow = fieldCount;
constexpr std::size_t standardErrorPart = 2;

}  // namespace

ListingRowList::ListingRowList(std::span<const ListingRow> rows) {
    m_rows.reserve(rows.size());
    for (const ListingRow& row : rows) add(row);
}

void ListingRowList::add(const table::RowFacts& facts) {
    PackedRow packed;
    packed.start = m_texts.size();
    packed.lineSize = sizeOf(facts.row);
    packed.modelSize = sizeOf(facts.model);
    packed.countSize = sizeOf(facts.animalsCaptured);
    packed.appropriateSize = sizeOf(facts.appropriateModel);
    for (std::size_t i = 0; i < fieldCount; ++i) packed.statedSizes[i] = sizeOf(facts.stated[i]);
    for (std::size_t i = 0; i < facts.cut.size(); ++i) packed.cutSizes[i] = sizeOf(facts.cut[i]);
    // The record first: when the texts cannot grow, the list stays as it was.
    m_rows.push_back(packed);
    try {
        m_texts.append(facts.row)
            .append(facts.model)
            .append(facts.animalsCaptured)
            .append(facts.appropriateModel);
        for (const std::string_view stated : facts.stated) m_texts.append(stated);
    } catch (...) {
        m_rows.pop_back();
        m_texts.resize(packed.start);
        throw;
    }
}

void ListingRowList::add(const ListingRow& row) {
    PackedRow packed;
    packed.start = m_made.size();
    packed.made = true;
    m_made.push_back(row);
    try {
        m_rows.push_back(packed);
    } catch (...) {
        m_made.pop_back();
        throw;
    }
}

ListingRow ListingRowList::row(std::size_t index) const {
    if (m_rows[index].made) return m_made[m_rows[index].start];
    ListingRow whole;
    whole.line = std::string(line(index));
    whole.model = std::string(model(index));
    whole.animalsCaptured = animalsCaptured(index);
    whole.label = std::string(label(index));
    for (std::size_t i = 0; i < fieldCount; ++i) whole.fields[i] = field(index, i);
    whole.appropriateModel = std::string(appropriateModel(index));
    return whole;
}

std::size_t ListingRowList::labelSize(const PackedRow& packed) const {
    const std::size_t valuesSize =
        std::accumulate(packed.cutSizes.begin(), packed.cutSizes.end(), tabsInRow);
    return packed.lineSize - std::min<std::size_t>(valuesSize, packed.lineSize);
}

std::string_view ListingRowList::line(std::size_t index) const {
    const PackedRow& packed = m_rows[index];
    if (packed.made) return m_made[packed.start].line;
    return text(packed.start, packed.lineSize);
}

std::string_view ListingRowList::label(std::size_t index) const {
    const PackedRow& packed = m_rows[index];
    if (packed.made) return m_made[packed.start].label;
    return line(index).substr(0, labelSize(packed));
}

std::string_view ListingRowList::model(std::size_t index) const {
    const PackedRow& packed = m_rows[index];
    if (packed.made) return m_made[packed.start].model;
    return text(packed.start + packed.lineSize, packed.modelSize);
}

std::string_view ListingRowList::appropriateModel(std::size_t index) const {
    const PackedRow& packed = m_rows[index];
    if (packed.made) return m_made[packed.start].appropriateModel;
    return text(packed.start + packed.lineSize + packed.modelSize + packed.countSize,
                packed.appropriateSize);
}

std::optional<double> ListingRowList::animalsCaptured(std::size_t index) const {
    const PackedRow& packed = m_rows[index];
    if (packed.made) return m_made[packed.start].animalsCaptured;
    const Field count =
        readField(text(packed.start + packed.lineSize + packed.modelSize, packed.countSize));
    if (count.kind != Field::Kind::number) return std::nullopt;
    return count.value;
}

Field ListingRowList::field(std::size_t index, std::size_t which) const {
    const PackedRow& packed = m_rows[index];
    if (packed.made) return m_made[packed.start].fields[which];
    // The number the line states rules over the cut, which a tab can move onto another number
    // as well ("interval\t184" cut as "84").
    std::size_t stated = packed.start + packed.lineSize + packed.modelSize + packed.countSize +
                         packed.appropriateSize;
    for (std::size_t i = 0; i < which; ++i) stated += packed.statedSizes[i];
    Field field = readField(text(stated, packed.statedSizes[which]));
    if (field.kind == Field::Kind::number) return field;
    // The cut values follow the label, a tab ahead of each but the standard error's second part.
    const std::size_t first = which < standardErrorPart ? which : which + 1;
    std::size_t at = labelSize(packed);
    for (std::size_t k = 0; k < first; ++k)
        at += (k == standardErrorPart ? 0 : 1) + packed.cutSizes[k];
    ++at;
    std::size_t size = packed.cutSizes[first];
    if (first + 1 == standardErrorPart) size += packed.cutSizes[standardErrorPart];
    const std::string_view row = line(index);
    return readField(row.substr(std::min(at, row.size()), size));
}

bool ListingRowList::cutByScan(std::size_t index) const {
    const PackedRow& packed = m_rows[index];
    if (!packed.made) return true;
    const ListingRow& row = m_made[packed.start];
    return !row.label.empty() ||
           std::any_of(row.fields.begin(), row.fields.end(),
                       [](const Field& f) { return f.kind != Field::Kind::empty; });
}

ListingRow listingRowOf(const table::RowFacts& facts) {
    ListingRowList one;
    one.add(facts);
    return one.row(0);
}

ListingRowList listingRows(std::string_view listing) {
    ListingRowList rows;
    table::TextLineList table, log;
    // In pieces, as Create Table scans: a large listing on several processors at once.
    table::scanTextInPieces(listing, table, log,
                            [&rows](const table::RowFacts& facts) { rows.add(facts); });
    return rows;
}

}  // namespace brisel::results
