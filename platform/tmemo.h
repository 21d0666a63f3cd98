// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <cstddef>
#include <functional>
#include <string_view>

#include "tstrings.h"

class TForm;

/// A multi-line text area over bytes: each byte 0 to 255 is one character, shown in Latin-1 and
/// never re-encoded. Lines break at CR LF, lone CR or lone LF; Enter types CR LF.
/// Tab moves the focus on, and the selection shows only while the area holds the focus.
/// No edit of the user's (typing, pasting, dropping) takes the text past `capacity`.
/// Unless an assistive technology is active, the area sends no textChanged signal: QScintilla
/// would count every character before the caret for each change.
class TMemo : public QsciScintilla, private QAccessible::ActivationObserver {
public:
    /// The most bytes that an area takes; a larger text is refused. A listing this large loads in
    /// under a second and a key typed anywhere in it answers within 10 ms (bench/window_bench);
    /// a larger one would keep the window still for longer while it loads.
    static constexpr std::size_t defaultCapacity = std::size_t{128} << 20;
    /// The capacity of every area: `defaultCapacity`, unless a test sets a smaller one.
    static inline std::size_t capacity = defaultCapacity;

    TMemo(TForm* owner, const QString& name);
    ~TMemo() override;

    /// The area's text as a line list.
    TStrings* const Lines = &m_lines;

    /// Places the area, in design pixels.
    void setBounds(int left, int top, int width, int height);
    /// Face, point size and colour of the text.
    void setTextFont(const QString& face, qreal pointSize, const QColor& color);
    void setBackground(const QColor& color);
    /// Wrapped lines and no scroll bars, or one line per line and both scroll bars (the default).
    void setWordWrap(bool wrap);
    void setHint(const QString& hint) { setToolTip(hint); }
    /// Pixels added to (or, when negative, taken from) the height of every line.
    void setExtraLineSpacing(int pixels);

    /// Empties the area.
    void clear() override;
    /// Copies the selection to the clipboard: other programs get its text decoded from
    /// Windows-1252, Brisel's own areas its very bytes.
    void copyToClipboard() { copy(); }
    /// Inserts the clipboard's text at the caret, replacing the selection; its line ends stay as
    /// they are. Text from another program is encoded to Windows-1252, "?" standing for a
    /// character that the code page lacks. Throws "Text exceeds memo capacity" when the text
    /// would take the area past its capacity, and the area is then left as it was.
    void pasteFromClipboard();
    /// The paste of the context menu: `pasteFromClipboard`, an error shown in a message box.
    void paste() override;

    /// The whole text; valid until the text next changes.
    std::string_view bytes() const;
    /// `length` bytes from `position` on, which must lie within the text; valid until the text
    /// next changes.
    std::string_view bytes(std::size_t position, std::size_t length) const;
    /// Number of bytes of the text.
    std::size_t size() const;
    /// The last byte of the text, or NUL for the empty text.
    char lastByte() const;
    /// Replaces the whole text without undo history; no capacity check.
    void replaceBytes(std::string_view text);
    /// Adds bytes at the end of the text. Throws "Text exceeds memo capacity" when the text
    /// would then pass the capacity, and the text is then left as it was.
    void appendBytes(std::string_view text);

    /// Replaces the whole text with pieces handed over one by one, without undo history, while
    /// it lives; no capacity check. Room for `size` bytes is made at once, so that a large text
    /// is copied only once.
    class Replacement {
    public:
        Replacement(TMemo& memo, std::size_t size);
        ~Replacement();
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

        /// Adds the next piece of the new text.
        void append(std::string_view piece);

    private:
        void finish();

        TMemo& m_memo;
        bool m_readOnly;
    };

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

private:
    void accessibilityActiveChanged(bool active) override;
    void reportTextChanges(bool report);
    /// Pastes as the keys and the context menu do: an error is shown, not thrown.
    void pasteShowingErrors();
    /// Makes an insertion of `length` bytes that the user started empty when it would take the
    /// text past the capacity.
    void refuseInsertionPastCapacity(int length);
    /// Runs one edit of the user's (a key, a drop, a middle click). When the capacity refused a
    /// part of it, the parts already made are taken back: the edit is refused whole.
    void editWhole(const std::function<void()>& edit);
    /// Gives the area a new empty document, with one style for the whole text.
    void useNewDocument();
    /// Runs `send`, which hands the editor text or asks it for room. When memory runs out on
    /// the way, the editor may keep part of the text and refuse edits after it, so the area
    /// starts again from an empty document and std::bad_alloc is thrown.
    void growText(const std::function<void()>& send);

    TStrings m_lines{*this};
    // Set while the program itself puts text in, which it checks against the capacity first.
    bool m_programInsert = false;
    bool m_insertionRefused = false;
};
