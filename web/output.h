// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "table/line_list.h"

// How the module hands what it makes to the worker: a piece at a time, as it is made, so that no
// output is ever held whole in the module's memory.
namespace brisel::web {

/// Where bytes go: the output being made, or the log of the listing being converted.
enum class Channel { output = 0, log = 1 };

/// Hands `bytes` to the worker's `onBytes`, which copies them before this returns.
void emit(Channel channel, std::string_view bytes);

/// Bytes gathered into large pieces before they are handed on.
class BufferedOutput {
public:
    explicit BufferedOutput(Channel channel);
    void write(std::string_view bytes);
    /// Hands on what waits.
    void flush();

private:
    Channel m_channel;
    std::string m_buffer;
};

/// A table or a log that starts empty and is handed on as it grows. Lines already handed on are
/// not kept: `get` gives the empty text.
class EmittedLines final : public table::LineList {
public:
    explicit EmittedLines(Channel channel) : m_out(channel) {}

    int count() const override { return m_count; }
    table::Text get(int) const override { return {}; }
    void append(std::string_view line) override;
    void appendLines(std::string_view lines, int lineCount) override;
    void clear() override;

    void flush() { m_out.flush(); }

private:
    BufferedOutput m_out;
    int m_count = 0;
};

/// A line list that appends to two others: the first is the one counted and read.
class TeeLines final : public table::LineList {
public:
    TeeLines(table::LineList& first, table::LineList& second) : m_first(first), m_second(second) {}

    int count() const override { return m_first.count(); }
    table::Text get(int index) const override { return m_first.get(index); }
    void append(std::string_view line) override;
    void appendLines(std::string_view lines, int lineCount) override;
    void clear() override;

private:
    table::LineList& m_first;
    table::LineList& m_second;
};

}  // namespace brisel::web
