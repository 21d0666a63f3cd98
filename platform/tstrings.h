// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

class TMemo;

/// The line list of a text area. Text is bytes, one byte a character, never re-encoded.
/// A line break is CR LF, a lone CR or a lone LF, as the area breaks lines.
class TStrings {
public:
    explicit TStrings(TMemo& memo) : m_memo(memo) {}
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    /// Number of lines, not counting a final empty line: "" has 0, "a\r\n" 1, "a\r\nb" 2.
    int count() const;
    /// The line without its break, cut to 4096 characters; the empty text at or beyond `count()`.
    std::string get(int index) const;
    /// Adds a line: `line` + CR LF when the text is empty or ends with a break, else CR LF +
    /// `line`. Throws "Text exceeds memo capacity" when the text would pass the capacity.
    void add(std::string_view line);
    /// Makes the text empty.
    void clear();

    /// The whole text, line breaks included. Valid until the area's text next changes.
    std::string_view text() const;
    /// Replaces the whole text in one step, without undo history.
    /// Throws "Text exceeds memo capacity" when the text is larger than the area takes.
    void setText(std::string_view text);

    /// Replaces the text with a file's bytes, cut at the first NUL byte and with CR LF, lone CR
    /// and lone LF all made CR LF. `fileName` is UTF-8. Throws "Cannot open file <name>" (also
    /// for a FIFO or socket, which would keep the window waiting) or "Text exceeds memo
    /// capacity" or "The file <name> holds no text before its first NUL byte" (for a file whose
    /// first byte is NUL: /dev/zero, a sparse file), and the text is then left as it was; or
    /// "Stream read error" when reading fails or the file changes meanwhile, which may leave the
    /// text empty.
    void loadFromFile(const std::string& fileName);
    /// Writes the text to a file byte for byte through the safe save of brisel::io: a file is
    /// put in place only once the whole text is on disk and keeps its owner, group, mode, hard
    /// links and a symbolic link to it; a device is written in place. Throws "Cannot create file
    /// <name>" (also for a file without write permission, a FIFO or a socket) or "Stream write
    /// error".
    void saveToFile(const std::string& fileName) const;

private:
    TMemo& m_memo;
};
