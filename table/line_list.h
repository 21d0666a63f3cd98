// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "text.h"

namespace brisel::table {

/// Longest line that `LineList::get` returns; longer lines are cut to this many characters.
inline constexpr int maxLineLength = 4096;

/// The ordered, zero-based list of the lines of a text area's text.
class LineList {
public:
    virtual ~LineList() = default;

    /// Number of lines, not counting a final empty line: "" has 0, "a\r\n" has 1, "a\r\nb" has 2.
    virtual int count() const = 0;
    /// The line without its break, cut to `maxLineLength`; the empty text at or beyond `count()`.
    virtual Text get(int index) const = 0;
    /// Adds `line` as the new last line: `line` + CR LF when the text is empty or ends with a
    /// line break, otherwise CR LF + `line`.
    virtual void append(std::string_view line) = 0;
    /// Appends `lineCount` lines given one after the other in `lines`, each followed by CR LF
    /// and holding no line break of its own, as that many calls of `append` would.
    virtual void appendLines(std::string_view lines, int lineCount);
    /// Makes the text empty.
    virtual void clear() = 0;
};

/// A line list over a text held in memory. Lines end at CR LF, a lone CR or a lone LF,
/// as a text area breaks them.
class TextLineList final : public LineList {
public:
    TextLineList() = default;
    explicit TextLineList(std::string text);

    int count() const override;
    Text get(int index) const override;
    void append(std::string_view line) override;
    void appendLines(std::string_view lines, int lineCount) override;
    void clear() override;

    /// The whole text, line breaks included.
    const std::string& text() const { return m_text; }

private:
    void indexLines() const;

    std::string m_text;
    // Start offsets of the counted lines, built on first use after a change.
    mutable std::vector<size_t> m_lineStarts;
    mutable bool m_indexed = false;
};

/// True when `c` ends a line (CR or LF).
inline bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace brisel::table
