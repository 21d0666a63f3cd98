// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files.h"
#include "table/line_list.h"

namespace brisel::cli {

/// A table that starts empty and goes to its output as it grows, in large pieces, so that a
/// table of any size needs only a small buffer. Lines already passed on are not kept: `get`
/// gives the empty text for them, and `clear` cannot take them back.
class TableStream final : public table::LineList {
public:
    explicit TableStream(TableOutput& output);

    int count() const override { return m_count; }
    table::Text get(int index) const override;
    void append(std::string_view line) override;
    void appendLines(std::string_view lines, int lineCount) override;
    void clear() override;

    /// Passes the rest of the table on to the output.
    void flush();

private:
    TableOutput& m_output;
    std::string m_buffer;
    int m_count = 0;
};

/// A log printed on standard error as it grows, each line ending in LF and, when a name is
/// given, after that name and ": ". Lines are passed on in large pieces; `flush` passes on the
/// rest.
class PrintedLines final : public table::LineList {
public:
    explicit PrintedLines(std::string name = {});
    ~PrintedLines() override;
    PrintedLines(const PrintedLines&) = delete;
    PrintedLines& operator=(const PrintedLines&) = delete;

    int count() const override { return m_count; }
    table::Text get(int) const override { return {}; }
    void append(std::string_view line) override;
    void clear() override;

    void flush();

private:
    std::string m_name;
    std::string m_buffer;
    int m_count = 0;
};

/// A log that passes its lines on to another and counts what was found: model-selection
/// sections and estimate rows.
class FoundLines final : public table::LineList {
public:
    explicit FoundLines(table::LineList& log) : m_log(log) {}

    int count() const override { return m_log.count(); }
    table::Text get(int index) const override { return m_log.get(index); }
    void append(std::string_view line) override;
    void appendLines(std::string_view lines, int lineCount) override;
    void clear() override;

    std::size_t sections() const { return m_sections; }
    std::size_t estimateRows() const { return m_estimateRows; }

private:
    void found(std::string_view line);

    table::LineList& m_log;
    std::size_t m_sections = 0;
    std::size_t m_estimateRows = 0;
};

/// A log that nobody reads: lines are counted and let go.
class DroppedLines final : public table::LineList {
public:
    int count() const override { return m_count; }
    table::Text get(int) const override { return {}; }
    void append(std::string_view) override { ++m_count; }
    void appendLines(std::string_view, int lineCount) override { m_count += lineCount; }
    void clear() override { m_count = 0; }

private:
    int m_count = 0;
};

}  // namespace brisel::cli
