// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_list.h"

#include <algorithm>

namespace brisel::table {

// Keeps the text in one string and finds its lines through a table of start offsets, built when
// count or get first needs it. Single appends extend a table that is already current, while a
// block append usually just marks it stale.
TextLineList::TextLineList(std::string text) : m_text(std::move(text)) {}

void TextLineList::indexLines() const {
    if (m_indexed) return;
    m_lineStarts.clear();
    const size_t size = m_text.size();
    size_t start = 0;
    while (start < size) {
        m_lineStarts.push_back(start);
        size_t end = start;
        while (end < size && !isLineBreak(m_text[end])) ++end;
        // Steps onto the LF so that CR LF counts as one break: in "a\r\nb" end moves from 1 to 2
        // and the next line starts at 3.
        if (end < size && m_text[end] == '\r' && end + 1 < size && m_text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    m_indexed = true;
}

int TextLineList::count() const {
    indexLines();
    return static_cast<int>(m_lineStarts.size());
}

Text TextLineList::get(int index) const {
    indexLines();
    if (index < 0 || index >= static_cast<int>(m_lineStarts.size())) return {};
    const size_t start = m_lineStarts[static_cast<size_t>(index)];
    size_t end = start;
    const size_t limit = std::min(m_text.size(), start + maxLineLength);
    while (end < limit && !isLineBreak(m_text[end])) ++end;
    return m_text.substr(start, end - start);
}

void TextLineList::append(std::string_view line) {
    if (m_text.empty() || isLineBreak(m_text.back())) {
        // Taken before the text grows, the size is the new line's offset.
        if (m_indexed) m_lineStarts.push_back(m_text.size());
        m_text.append(line);
        m_text.append("\r\n");
    } else {
        // The unfinished last line keeps its index; the new line starts after the break.
        m_text.append("\r\n");
        if (m_indexed) m_lineStarts.push_back(m_text.size());
        m_text.append(line);
    }
}

void LineList::appendLines(std::string_view lines, int /*lineCount*/) {
    while (!lines.empty()) {
        // Relies on each line ending in CR LF; "a\r\n\r\n" gives "a", then an empty line.
        const size_t end = lines.find("\r\n");
        append(lines.substr(0, end));
        lines.remove_prefix(end + 2);
    }
}

void TextLineList::appendLines(std::string_view lines, int lineCount) {
    // Lines appended after a text that ends with its break are that text's own next lines.
    if (!m_text.empty() && !isLineBreak(m_text.back())) {
        LineList::appendLines(lines, lineCount);
        return;
    }
    m_text.append(lines);
    m_indexed = false;
}

void TextLineList::clear() {
    m_text.clear();
    m_lineStarts.clear();
    // An empty table is already right for an empty text, so later single appends extend it without
    // a rescan.
    m_indexed = true;
}

}  // namespace brisel::table
