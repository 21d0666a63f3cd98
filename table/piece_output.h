// SPDX-License-Identifier: GPL-3.0-or-later
// What a piece of a listing scanned apart writes, kept until the lines before it are written.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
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
/// its rows, their three texts one after the other.
struct PieceOutput {
    PieceBytes table;
    int tableLines = 0;
    PieceBytes log;
    int logLines = 0;
    std::string facts;
    std::vector<std::array<size_t, 3>> factSizes;
    /// The size at which the piece next asks whether it may pass its lines on.
    size_t nextHandOver = 0;

    size_t size() const { return table.size() + log.size() + facts.size(); }
    void keep(const RowFacts& row) {
        facts.append(row.row).append(row.model).append(row.animalsCaptured);
        factSizes.push_back({row.row.size(), row.model.size(), row.animalsCaptured.size()});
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
        nextHandOver = handOverSize;
    }
};

}  // namespace brisel::table
