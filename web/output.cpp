// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include <emscripten/emscripten.h>

#include <stdexcept>

namespace brisel::web {
namespace {

// Large enough that handing bytes over costs little, small enough to be nothing beside the page.
constexpr std::size_t pieceSize = std::size_t{1} << 16;

// clang-format off
EM_JS(void, handOver, (int channel, const char* data, unsigned size), {
    Module['onBytes'](channel, HEAPU8.subarray(data, data + size));
});
// clang-format on

}  // namespace

void emit(Channel channel, std::string_view bytes) {
    if (!bytes.empty()) {
        handOver(static_cast<int>(channel), bytes.data(), static_cast<unsigned>(bytes.size()));
    }
}

BufferedOutput::BufferedOutput(Channel channel) : m_channel(channel) {
    m_buffer.reserve(pieceSize);
}

void BufferedOutput::write(std::string_view bytes) {
    if (m_buffer.size() + bytes.size() < pieceSize) {
        m_buffer.append(bytes);
        return;
    }
    flush();
    if (bytes.size() >= pieceSize) {
        emit(m_channel, bytes);
    } else {
        m_buffer.append(bytes);
    }
}

void BufferedOutput::flush() {
    emit(m_channel, m_buffer);
    m_buffer.clear();
}

void EmittedLines::append(std::string_view line) {
    // The list starts empty and only grows by whole lines, so every line ends with its break.
    m_out.write(line);
    m_out.write("\r\n");
    ++m_count;
}

void EmittedLines::appendLines(std::string_view lines, int lineCount) {
    m_out.write(lines);
    m_count += lineCount;
}

void EmittedLines::clear() { throw std::logic_error("a table handed on cannot be cleared"); }

void TeeLines::append(std::string_view line) {
    m_first.append(line);
    m_second.append(line);
}

void TeeLines::appendLines(std::string_view lines, int lineCount) {
    m_first.appendLines(lines, lineCount);
    m_second.appendLines(lines, lineCount);
}

void TeeLines::clear() {
    m_first.clear();
    m_second.clear();
}

}  // namespace brisel::web
