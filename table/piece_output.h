// SPDX-License-Identifier: GPL-3.0-or-later
// What a piece of a listing scanned apart writes, kept until the lines before it are written.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan.h"

namespace brisel::table {

/// Bytes that grow at their end, a line at a time, without the checks a string makes for each
/// piece appended.
class PieceBytes {
public:
    /// The room asked for first: a piece whose turn it is passes its lines on every 64 KiB, long
    /// before they fill it; a piece that waits for its turn may grow past it.
    static constexpr size_t firstRoom = size_t{512} << 10;

    size_t size() const { return m_size; }
    std::string_view view() const { return {m_data.get(), m_size}; }
    /// Appends `line` and CR LF.
    void appendLine(std::string_view line) {
        const size_t size = m_size + line.size() + 2;
        if (size > m_capacity) grow(size);
        char* out = m_data.get() + m_size;
        if (!line.empty()) std::memcpy(out, line.data(), line.size());
        out[line.size()] = '\r';
        out[line.size() + 1] = '\n';
        m_size = size;
    }
    void clear() { m_size = 0; }

private:
    void grow(size_t size) {
        const size_t capacity = std::max({size, 2 * m_capacity, firstRoom});
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size > 0) std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

/// How much of a piece's table, log and row facts has been handed on.
struct PieceProgress {
    size_t tableLines = 0;
    size_t logLines = 0;
    size_t facts = 0;
};

/// What a piece writes, kept until it is its turn: lines each followed by CR LF, and the facts of
/// its rows, their texts one after the other.
struct PieceOutput {
    PieceBytes table;
    int tableLines = 0;
    PieceBytes log;
    int logLines = 0;
    std::string facts;
    /// The sizes of each row's texts, in the order of `texts`, and whether its section is known.
    static constexpr size_t textsPerRow = 17;
    std::vector<std::array<size_t, textsPerRow>> factSizes;
    std::vector<bool> sectionsKnown;
    /// Once the piece is scanned: the appropriate model of the section of its last rows, when it
    /// wrote a section (or starts the listing).
    std::optional<Text> sectionAppropriate;
    /// The size at which the piece next asks whether it may pass its lines on.
    size_t nextHandOver = 0;

    size_t size() const { return table.size() + log.size() + facts.size(); }
    void keep(const RowFacts& row) {
        std::array<size_t, textsPerRow>& sizes = factSizes.emplace_back();
        size_t k = 0;
        for (const std::string_view text : texts(row)) {
            facts.append(text);
            sizes[k++] = text.size();
        }
        sectionsKnown.push_back(row.sectionKnown);
    }
    /// The texts of a row's facts, in a fixed order.
    static std::array<std::string_view, textsPerRow> texts(const RowFacts& row) {
        return {
            row.row,       row.model,           row.animalsCaptured, row.cut[0],    row.cut[1],
            row.cut[2],    row.cut[3],          row.cut[4],          row.cut[5],    row.cut[6],
            row.stated[0], row.stated[1],       row.stated[2],       row.stated[3], row.stated[4],
            row.stated[5], row.appropriateModel};
    }
    /// The facts of the `index`th row kept, as views into what is kept, from `at` on in `facts`;
    /// `at` moves past them.
    RowFacts factsAt(size_t index, size_t& at) const {
        std::array<std::string_view, textsPerRow> views;
        for (size_t k = 0; k < views.size(); ++k) {
            views[k] = std::string_view(facts).substr(at, factSizes[index][k]);
            at += views[k].size();
        }
        RowFacts row{views[0], views[1], views[2]};
        std::copy(views.begin() + 3, views.begin() + 10, row.cut.begin());
        std::copy(views.begin() + 10, views.begin() + 16, row.stated.begin());
        row.appropriateModel = views[16];
        row.sectionKnown = sectionsKnown[index];
        return row;
    }
    /// Adds what is kept to `progress`, as it is handed on.
    void count(PieceProgress& progress) const {
        progress.tableLines += static_cast<size_t>(tableLines);
        progress.logLines += static_cast<size_t>(logLines);
        progress.facts += factSizes.size();
    }
    void clear(size_t handOverSize) {
        table.clear();
        log.clear();
        tableLines = logLines = 0;
        facts.clear();
        factSizes.clear();
        sectionsKnown.clear();
        sectionAppropriate.reset();
        nextHandOver = handOverSize;
    }
};

}  // namespace brisel::table
