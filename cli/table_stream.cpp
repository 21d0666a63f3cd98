// SPDX-License-Identifier: GPL-3.0-or-later
#include "table_stream.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace brisel::cli {
namespace {

// Large enough that writing costs little, small enough to stay in the processor's cache.
constexpr std::size_t bufferSize = 1 << 16;

}  // namespace

TableStream::TableStream(TableOutput& output) : m_output(output) { m_buffer.reserve(bufferSize); }

table::Text TableStream::get(int) const { return {}; }

void TableStream::append(std::string_view line) {
    // The table starts empty and only grows by whole lines, so every line ends with its break.
    m_buffer.append(line);
    m_buffer.append("\r\n");
    ++m_count;
    if (m_buffer.size() >= bufferSize) flush();
}

void TableStream::appendLines(std::string_view lines, int lineCount) {
    m_count += lineCount;
    // Many lines at once go on as they are, after what waits before them.
    if (m_buffer.size() + lines.size() >= bufferSize) {
        flush();
        m_output.write(lines);
        return;
    }
    m_buffer.append(lines);
}

void TableStream::clear() { throw std::logic_error("a streamed table cannot be cleared"); }

void TableStream::flush() {
    m_output.write(m_buffer);
    m_buffer.clear();
}

PrintedLines::PrintedLines(std::string name) : m_name(std::move(name)) {}

PrintedLines::~PrintedLines() { flush(); }

void PrintedLines::append(std::string_view line) {
    if (!m_name.empty()) m_buffer.append(m_name).append(": ");
    m_buffer.append(line);
    m_buffer += '\n';
    ++m_count;
    if (m_buffer.size() >= bufferSize) flush();
}

void PrintedLines::clear() { throw std::logic_error("a printed log cannot be cleared"); }

void PrintedLines::flush() {
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), stderr);
    std::fflush(stderr);
    m_buffer.clear();
}

void FoundLines::found(std::string_view line) {
    if (line == "Model selection found") {
        ++m_sections;
    } else {
        ++m_estimateRows;
    }
}

void FoundLines::append(std::string_view line) {
    found(line);
    m_log.append(line);
}

// The lines come each followed by CR LF.
void FoundLines::appendLines(std::string_view lines, int lineCount) {
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string_view::npos) end = lines.size();
        found(lines.substr(start, end - start));
        start = end + 2;
    }
    m_log.appendLines(lines, lineCount);
}

void FoundLines::clear() {
    m_sections = m_estimateRows = 0;
    m_log.clear();
}

}  // namespace brisel::cli
