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

}  // namespace brisel::cli
