// SPDX-License-Identifier: GPL-3.0-or-later
// The text area's Scintilla logic, the same on every backend: it reaches the editor through
// Scintilla's direct-call function only.
#include "tmemo.h"

#include <algorithm>
#include <new>

#include "platform_error.h"
#include "scintilla_messages.h"
#include "tapplication.h"

namespace {

// Room that a replaced text keeps free after it, so that the first keys typed into a large text
// do not make the area copy it all into a larger buffer.
std::size_t roomAfter(std::size_t size) { return 4096 + size / 64; }

}  // namespace

std::intptr_t TMemo::send(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const {
    return m_function(m_view, message, wParam, lParam);
}

void TMemo::attach(DirectFunction function, std::intptr_t view) {
    m_function = function;
    m_view = view;
    useNewDocument();
    reportTextChanges(m_reportAllChanges);
    send(sci::SETVIEWEOL, 0);
    send(sci::SETPASTECONVERTENDINGS, 0);
    for (std::uintptr_t margin = 0; margin < 5; ++margin) send(sci::SETMARGINWIDTHN, margin, 0);
    send(sci::SETWRAPMODE, sci::WRAP_NONE);
    send(sci::SETSCROLLWIDTH, 1);
    send(sci::SETSCROLLWIDTHTRACKING, 1);
    send(sci::HIDESELECTION, 1);
}

// An assistive technology is told of each insertion and deletion with the number of characters
// before it, counted one by one: a key typed at the end of a large text would cost time in
// proportion to the text. Without one, nobody listens, so the area reports no change; only the
// check of an insertion before it is made, which costs nothing of the kind.
void TMemo::reportTextChanges(bool report) {
    send(sci::SETMODEVENTMASK, report ? sci::MODEVENTMASKALL : sci::MOD_INSERTCHECK);
}

void TMemo::refuseInsertionPastCapacity(std::intptr_t length) {
    if (m_programInsert || length <= 0) return;
    if (size() + static_cast<std::size_t>(length) <= capacity) return;
    send(sci::CHANGEINSERTION, 0, reinterpret_cast<std::intptr_t>(""));
    m_insertionRefused = true;
    beep();
}

void TMemo::editWhole(const std::function<void()>& edit) {
    m_insertionRefused = false;
    const std::size_t before = size();
    edit();
    // An edit of several steps (a line duplicated, a selection typed over) is one undo step of
    // the editor's; a refused edit of one step changed nothing.
    if (m_insertionRefused && size() != before) send(sci::UNDO);
    m_insertionRefused = false;
}

void TMemo::savePointLeft() {
    if (m_onModified) runShowingErrors(m_onModified);
}

void TMemo::setExtraLineSpacing(int pixels) {
    // Scintilla takes the pixels as its first parameter.
    send(sci::SETEXTRAASCENT, static_cast<std::uintptr_t>(pixels));
}

void TMemo::setReadOnly(bool readOnly) { send(sci::SETREADONLY, readOnly ? 1 : 0); }

bool TMemo::readOnly() const { return send(sci::GETREADONLY) != 0; }

void TMemo::clear() { replaceBytes({}); }

void TMemo::selectAll() { send(sci::SELECTALL); }

bool TMemo::modified() const { return send(sci::GETMODIFY) != 0; }

void TMemo::setModified(bool modified) {
    if (!modified) send(sci::SETSAVEPOINT);
}

void TMemo::useNewDocument() {
    // A document without a style byte per character: the areas show one style, and a large
    // text takes half the memory.
    const std::intptr_t document = send(sci::CREATEDOCUMENT, 0, sci::DOCUMENTOPTION_STYLES_NONE);
    send(sci::SETDOCPOINTER, 0, document);
    send(sci::RELEASEDOCUMENT, 0, document);
    // Code page and line ends belong to the document: one byte a character, Enter types CR LF.
    send(sci::SETCODEPAGE, 0);
    send(sci::SETEOLMODE, sci::EOL_CRLF);
}

void TMemo::growText(const std::function<void()>& sendText) {
    bool failed = false;
    try {
        sendText();
        // The editor may catch the failure itself and only note it in its status.
        const std::intptr_t status = send(sci::GETSTATUS);
        failed = status > sci::STATUS_OK && status < sci::STATUS_WARN_START;
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (!failed) return;
    send(sci::SETSTATUS, sci::STATUS_OK);
    const bool wasReadOnly = readOnly();
    useNewDocument();
    setReadOnly(wasReadOnly);
    throw std::bad_alloc();
}

std::string_view TMemo::bytes() const {
    const std::size_t length = size();
    if (length == 0) return {};
    return {reinterpret_cast<const char*>(send(sci::GETCHARACTERPOINTER)), length};
}

std::string_view TMemo::bytes(std::size_t position, std::size_t length) const {
    if (length == 0) return {};
    // Only a range that spans the gap of the area's buffer makes it move the gap.
    const std::intptr_t text =
        send(sci::GETRANGEPOINTER, position, static_cast<std::intptr_t>(length));
    return {reinterpret_cast<const char*>(text), length};
}

std::size_t TMemo::size() const { return static_cast<std::size_t>(send(sci::GETLENGTH)); }

char TMemo::lastByte() const {
    const std::size_t length = size();
    if (length == 0) return '\0';
    return static_cast<char>(send(sci::GETCHARAT, length - 1));
}

void TMemo::replaceBytes(std::string_view text) {
    Replacement replacement(*this, text.size());
    replacement.append(text);
}

void TMemo::appendBytes(std::string_view text) {
    if (text.empty()) return;
    if (text.size() > capacity - std::min(size(), capacity)) throw memoCapacityError();
    const bool wasReadOnly = readOnly();
    if (wasReadOnly) setReadOnly(false);
    m_programInsert = true;
    try {
        growText([&] {
            send(sci::APPENDTEXT, text.size(), reinterpret_cast<std::intptr_t>(text.data()));
        });
    } catch (...) {
        m_programInsert = false;
        if (wasReadOnly) setReadOnly(true);
        throw;
    }
    m_programInsert = false;
    if (wasReadOnly) setReadOnly(true);
}

TMemo::Replacement::Replacement(TMemo& memo, std::size_t size)
    : m_memo(memo), m_readOnly(memo.readOnly()) {
    if (m_readOnly) m_memo.setReadOnly(false);
    m_memo.m_programInsert = true;
    // An assistive technology is told of the new text when it asks, not piece by piece.
    m_memo.reportTextChanges(false);
    m_memo.send(sci::SETUNDOCOLLECTION, 0);
    m_memo.send(sci::CLEARALL);
    if (size > 0) {
        try {
            m_memo.growText([&] { m_memo.send(sci::ALLOCATE, size + roomAfter(size)); });
        } catch (...) {
            // No destructor runs for an object that was never made.
            finish();
            throw;
        }
    }
}

TMemo::Replacement::~Replacement() { finish(); }

void TMemo::Replacement::finish() {
    m_memo.send(sci::EMPTYUNDOBUFFER);
    m_memo.send(sci::SETUNDOCOLLECTION, 1);
    m_memo.reportTextChanges(m_memo.m_reportAllChanges);
    m_memo.m_programInsert = false;
    if (m_readOnly) m_memo.setReadOnly(true);
}

void TMemo::Replacement::append(std::string_view piece) {
    if (piece.empty()) return;
    m_memo.growText([&] {
        m_memo.send(sci::APPENDTEXT, piece.size(), reinterpret_cast<std::intptr_t>(piece.data()));
    });
}

void TMemo::copyToClipboard() {
    const auto start = static_cast<std::size_t>(send(sci::GETSELECTIONSTART));
    const auto end = static_cast<std::size_t>(send(sci::GETSELECTIONEND));
    // As the editor's own copy, an empty selection leaves the clipboard as it was.
    if (end > start) setClipboardBytes(bytes(start, end - start));
}

void TMemo::pasteFromClipboard() {
    if (readOnly()) return;
    const std::optional<std::string> text = clipboardBytes();
    if (!text) return;
    const auto selected =
        static_cast<std::size_t>(send(sci::GETSELECTIONEND) - send(sci::GETSELECTIONSTART));
    const std::size_t kept = size() - selected;
    if (text->size() > capacity - std::min(kept, capacity)) throw memoCapacityError();
    send(sci::BEGINUNDOACTION);
    // Empty the selection first; inserting by length lets any byte through.
    send(sci::REPLACESEL, 0, reinterpret_cast<std::intptr_t>(""));
    if (!text->empty())
        send(sci::ADDTEXT, text->size(), reinterpret_cast<std::intptr_t>(text->data()));
    send(sci::ENDUNDOACTION);
}

void TMemo::pasteShowingErrors() {
    runShowingErrors([this] { pasteFromClipboard(); });
}
