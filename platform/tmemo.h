// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tcontrol.h"
#include "tstrings.h"

class TForm;

/// A multi-line text area over bytes, a Scintilla editor on every backend: each byte 0 to 255 is
/// one character, shown as its Windows-1252 character and never re-encoded. Lines break at
/// CR LF, lone CR or lone LF; Enter types CR LF. Tab moves the focus on, and the selection
/// shows only while the area holds the focus. No edit of the user's (typing, pasting,
/// dropping) takes the text past `capacity`. Its font is "Courier New" 9 unless set.
class TMemo : public TControl {
public:
    /// The most bytes that an area takes; a larger text is refused. A listing this large loads in
    /// under a second and a key typed anywhere in it answers within 10 ms (bench/window_bench);
    /// a larger one would keep the window still for longer while it loads.
    static constexpr std::size_t defaultCapacity = std::size_t{128} << 20;
    /// The capacity of every area: `defaultCapacity`, unless a test sets a smaller one.
    static inline std::size_t capacity = defaultCapacity;

    TMemo(TForm* owner, std::string_view name);
    ~TMemo() override;

    /// The area's text as a line list.
    TStrings* const Lines = &m_lines;

    /// The colour that the text is drawn in, and that of the ground behind it.
    void setTextColor(TColor color);
    void setBackground(TColor color);
    /// Wrapped lines and no scroll bars, or one line per line and both scroll bars (the default).
    void setWordWrap(bool wrap);
    /// Pixels added to (or, when negative, taken from) the height of every line.
    void setExtraLineSpacing(int pixels);
    /// A read-only area takes text from the program only.
    void setReadOnly(bool readOnly);
    bool readOnly() const;

    /// Empties the area.
    void clear();
    void selectAll();
    /// Copies the selection to the clipboard: other programs get its text decoded from
    /// Windows-1252, Brisel's own areas its very bytes.
    void copyToClipboard();
    /// Inserts the clipboard's text at the caret, replacing the selection; its line ends stay as
    /// they are. Text from another program is encoded to Windows-1252, "?" standing for a
    /// character that the code page lacks. Throws "Text exceeds memo capacity" when the text
    /// would take the area past its capacity, and the area is then left as it was.
    void pasteFromClipboard();

    /// Whether the text changed since it was last marked unmodified.
    bool modified() const;
    /// Marks the text as unmodified (false); the next change runs the `setOnModified` handler.
    void setModified(bool modified);
    /// Runs `handler` when the text first changes after being marked unmodified, whoever
    /// changed it.
    void setOnModified(std::function<void()> handler) { m_onModified = std::move(handler); }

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

    /// The backend's editor, a Scintilla view; it reaches the shared code below.
    struct Impl;

private:
    // The line list asks the editor for its lines.
    friend class TStrings;

    /// Scintilla's direct-call function, which both its Qt and its Win32 build provide.
    using DirectFunction = std::intptr_t (*)(std::intptr_t view, unsigned int message,
                                             std::uintptr_t wParam, std::intptr_t lParam);

    // Shared code, the same on every backend.

    /// Sends a message to the editor.
    std::intptr_t send(unsigned int message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0) const;
    /// Connects the shared code to the backend's editor and sets it up as an area.
    void attach(DirectFunction function, std::intptr_t view);
    /// Makes an insertion of `length` bytes that the user started empty when it would take the
    /// text past the capacity; the backend runs it on each SC_MOD_INSERTCHECK notification.
    void refuseInsertionPastCapacity(std::intptr_t length);
    /// Runs one edit of the user's (a key, a drop, a middle click). When the capacity refused a
    /// part of it, the parts already made are taken back: the edit is refused whole.
    void editWhole(const std::function<void()>& edit);
    /// Pastes as the keys and the context menu do: an error is shown, not thrown.
    void pasteShowingErrors();
    /// The backend runs it on SCN_SAVEPOINTLEFT.
    void savePointLeft();
    /// Whether every change is reported to the backend (for an assistive technology), or only
    /// the check of an insertion before it is made.
    void reportTextChanges(bool report);
    /// Gives the area a new empty document, with one style for the whole text.
    void useNewDocument();
    /// Runs `send`, which hands the editor text or asks it for room. When memory runs out on
    /// the way, the editor may keep part of the text and refuse edits after it, so the area
    /// starts again from an empty document and std::bad_alloc is thrown.
    void growText(const std::function<void()>& send);

    // The backend's clipboard.

    /// Puts the bytes on the clipboard: decoded from Windows-1252 for other programs, the very
    /// bytes for Brisel's own paste.
    static void setClipboardBytes(std::string_view bytes);
    /// The clipboard's text: Brisel's own bytes, else the text of another program encoded to
    /// Windows-1252; nothing when it holds no text.
    static std::optional<std::string> clipboardBytes();

    TStrings m_lines{*this};
    DirectFunction m_function = nullptr;
    std::intptr_t m_view = 0;
    std::function<void()> m_onModified;
    // Set while the program itself puts text in, which it checks against the capacity first.
    bool m_programInsert = false;
    bool m_insertionRefused = false;
    // Set by the backend while an assistive technology listens.
    bool m_reportAllChanges = false;
    std::unique_ptr<Impl> m_impl;
};
