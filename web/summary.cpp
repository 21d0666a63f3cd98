// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "table/windows1252.h"

namespace brisel::web {
namespace {

void appendCell(std::string& json, std::string_view windows1252) {
    appendJsonString(json, table::utf8OfWindows1252(windows1252));
}

}  // namespace

std::size_t chartCount(std::size_t sections, bool rowsAbove) {
    return std::max<std::size_t>(1, sections + (rowsAbove ? 1 : 0));
}

void appendJsonString(std::string& json, std::string_view utf8) {
    json += '"';
    for (const char c : utf8) {
        // A plain char may be signed, so without the cast the bytes of a multi-byte UTF-8
        // character could count as below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    json += '"';
}

void SummaryWriter::estimateRow(std::string_view, const results::SelectionSection* section,
                                const results::EstimateRow& row) {
    // Notes are no estimate rows; a scanned table has none, but the rows come as the table's
    // reader gives them.
    if (!row.parsed) return;
    ++m_estimateRows;
    if (row.section < 0) m_rowsAbove = true;
    if (m_kept) {
        // The count already includes this row, so row 500 is still kept and row 501 drops
        // everything kept so far, for good.
        if (m_estimateRows > shownRows) {
            keepNoMore();
        } else {
            m_kept->rows.push_back(row);
        }
    }
    // Stands after the counting and keeping above, so that the totals cover the rows that are not
    // shown.
    if (m_shownRows == shownRows) return;
    ++m_shownRows;
    // A group stays open until a row of another section comes. The starting value -2 differs from
    // the -1 of rows above any section, so the first row opens a group either way.
    if (row.section != m_groupSection) {
        if (!m_groups.empty()) m_groups += "]},";
        m_groupSection = row.section;
        m_groups += "{\"section\":" + std::to_string(row.section) + ",\"appropriate\":";
        appendCell(m_groups, section ? std::string_view(section->appropriateModel) : "");
        m_groups += ",\"rows\":[";
    } else {
        m_groups += ',';
    }
    m_groups +=
        std::string("{\"appropriate\":") + (row.appropriate ? "true" : "false") + ",\"cells\":[";
    appendCell(m_groups, row.label);
    for (const auto& field : row.fields) {
        m_groups += ',';
        appendCell(m_groups, results::trimBlanks(field.text));
    }
    m_groups += "]}";
}

void SummaryWriter::selectionSection(std::string_view, int,
                                     const results::SelectionSection& section) {
    ++m_sections;
    if (m_kept) {
        // With rows above the sections, the twelfth section makes 13 charts and ends the keeping;
        // without them, the thirteenth does.
        if (chartCount(m_sections, m_rowsAbove) > shownCharts) {
            keepNoMore();
        } else {
            m_kept->sections.push_back(section);
        }
    }
}

void SummaryWriter::keepNoMore() { m_kept.reset(); }

std::string SummaryWriter::json() const {
    // Closes the last group in the copy only, leaving m_groups open for further rows.
    std::string json = "{\"groups\":[" + m_groups + (m_groups.empty() ? "" : "]}") + "]";
    json += ",\"estimateRows\":" + std::to_string(m_estimateRows);
    json += ",\"sectionCount\":" + std::to_string(m_sections);
    json += ",\"charts\":" + std::to_string(chartCount(m_sections, m_rowsAbove));
    json += std::string(",\"chartsKept\":") + (m_kept ? "true" : "false") + "}";
    return json;
}

// The exchange leaves m_kept empty, so json() must run first to report chartsKept as true.
std::optional<results::Results> SummaryWriter::takeKept() { return std::exchange(m_kept, {}); }

}  // namespace brisel::web
