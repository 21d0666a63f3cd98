// SPDX-License-Identifier: GPL-3.0-or-later
// The text area of the Win32 backend: a Scintilla editor. What it shares with the other backend
// (bytes, capacity, paste) is in platform/tmemo.cpp; here are Windows's keys, focus, context
// menu and the editor's notifications, which its form reflects to it. Its clipboard is in
// win32_memo_clipboard.cpp, what is dropped on it in win32_memo_drop.cpp.
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include "Scintilla.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tmemo.h"
#include "win32_control.h"
#include "win32_form.h"
#include "win32_looks.h"
#include "win32_memo_clipboard.h"
#include "win32_memo_drop.h"
#include "win32_text.h"

using namespace brisel::win32;

namespace {

bool keyDown(int key) { return GetKeyState(key) < 0; }

// Posted to an area's editor to draw again once a command has put its text in.
constexpr UINT resumeDrawing = WM_APP + 0x42;

enum MenuCommand : UINT {
    undoCommand = 1,
    redoCommand,
    cutCommand,
    copyCommand,
    pasteCommand,
    deleteCommand,
    selectAllCommand
};

}  // namespace

/// The area's editor window with Brisel's keys, menu and drops around Scintilla's.
struct TMemo::Impl {
    explicit Impl(TMemo& owner) : memo(owner) {}

    void applyStyle() {
        const std::string face = toUtf8(faceOnSystem(font.face));
        memo.send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>(face.c_str()));
        memo.send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT,
                  std::lround(font.pointSize * SC_FONT_SIZE_MULTIPLIER));
        memo.send(SCI_STYLESETBOLD, STYLE_DEFAULT, font.bold);
        // One byte a character, shown as its Windows-1252 character.
        memo.send(SCI_STYLESETCHARACTERSET, STYLE_DEFAULT, SC_CHARSET_ANSI);
        memo.send(SCI_STYLESETFORE, STYLE_DEFAULT, toColorRef(textColor));
        memo.send(SCI_STYLESETBACK, STYLE_DEFAULT, toColorRef(background));
        memo.send(SCI_STYLECLEARALL);
    }

    void notify(const SCNotification& notification) {
        switch (notification.nmhdr.code) {
            case SCN_MODIFIED:
                if (notification.modificationType & SC_MOD_INSERTCHECK) {
                    if (memo.m_programInsert) holdDrawing();
                    memo.refuseInsertionPastCapacity(notification.length);
                }
                break;
            case SCN_SAVEPOINTLEFT:
                memo.savePointLeft();
                break;
            case SCN_FOCUSIN:
                memo.send(SCI_HIDESELECTION, 0);
                break;
            case SCN_FOCUSOUT:
                memo.send(SCI_HIDESELECTION, 1);
                break;
            default:
                break;
        }
    }

    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        LRESULT result = 0;
        const auto editor = [&] { result = DefSubclassProc(window, message, wParam, lParam); };
        switch (message) {
            case reflected(WM_NOTIFY):
                notify(*reinterpret_cast<const SCNotification*>(lParam));
                return 0;
            case takeDesignFont: {
                // The editor sizes its font for the monitor itself; a smaller layout asks for
                // less.
                const auto& design = *reinterpret_cast<const DesignFont*>(lParam);
                font = design.font;
                font.pointSize = font.pointSize * design.layoutDpi / design.dpi;
                applyStyle();
                return 1;
            }
            case WM_GETDLGCODE: {
                // Tab leaves the area, as in every other control; Ctrl+Tab stays in it.
                editor();
                const auto* queued = reinterpret_cast<const MSG*>(lParam);
                if (queued && (queued->message == WM_KEYDOWN || queued->message == WM_CHAR) &&
                    queued->wParam == VK_TAB && !keyDown(VK_CONTROL) && !keyDown(VK_MENU))
                    result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
                return result;
            }
            case WM_KEYDOWN:
                if (const auto command = clipboardCommand(wParam)) {
                    (this->*command)();
                    return 0;
                }
                memo.editWhole(editor);
                return result;
            case WM_CHAR:
                // A Ctrl key that no command takes types nothing, as in the Linux build and in
                // Windows's own text boxes; Scintilla would insert its control character.
                if (wParam < 32 && keyDown(VK_CONTROL)) return 0;
                memo.editWhole(editor);
                return result;
            case WM_SYSKEYDOWN:
            case WM_UNICHAR:
            case WM_IME_CHAR:
            case WM_IME_COMPOSITION:
            case WM_CLEAR:
            case WM_UNDO:
                memo.editWhole(editor);
                return result;
            case WM_COPY:
                copy();
                return 0;
            case WM_CUT:
                cut();
                return 0;
            case WM_PASTE:
                paste();
                return 0;
            case WM_CONTEXTMENU:
                showMenu(lParam);
                return 0;
            case resumeDrawing:
                drawingHeld = false;
                DefSubclassProc(window, WM_SETREDRAW, TRUE, 0);
                // The scroll bars were left as they were while nothing was drawn.
                DefSubclassProc(window, WM_SIZE, 0, 0);
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
                return 0;
        }
        return std::nullopt;
    }

    // A text that the program puts in piece by piece would have the editor redraw its scroll
    // bars after each piece, which costs Wine seconds for a large listing: the area draws
    // nothing until the command that puts the text in has ended.
    void holdDrawing() {
        if (drawingHeld) return;
        drawingHeld = true;
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
        PostMessageW(window, resumeDrawing, 0, 0);
    }

    // The command of a clipboard key, run with Brisel's own clipboard; null for any other key.
    void (Impl::*clipboardCommand(WPARAM key) const)() {
        const bool control = keyDown(VK_CONTROL);
        const bool shift = keyDown(VK_SHIFT);
        if (keyDown(VK_MENU)) return nullptr;
        if ((control && !shift && key == 'V') || (shift && !control && key == VK_INSERT))
            return &Impl::paste;
        if (control && !shift && (key == 'C' || key == VK_INSERT)) return &Impl::copy;
        if ((control && !shift && key == 'X') || (shift && !control && key == VK_DELETE))
            return &Impl::cut;
        if (control && !shift && key == 'L') return &Impl::cutLines;
        if (control && shift && key == 'T') return &Impl::copyLines;
        return nullptr;
    }

    std::size_t selectionStart() const {
        return static_cast<std::size_t>(memo.send(SCI_GETSELECTIONSTART));
    }
    std::size_t selectionEnd() const {
        return static_cast<std::size_t>(memo.send(SCI_GETSELECTIONEND));
    }

    void paste() { memo.pasteShowingErrors(); }

    void copy() {
        runShowingErrors([this] { memo.copyToClipboard(); });
    }

    void cut() {
        if (memo.readOnly() || selectionEnd() == selectionStart()) return;
        runShowingErrors([this] {
            memo.copyToClipboard();
            memo.editWhole([this] { memo.send(SCI_CLEAR); });
        });
    }

    void copyLines() { copyWholeLines(false); }
    void cutLines() { copyWholeLines(true); }

    // Copies the whole lines that the selection touches, their breaks included, and with
    // `andCut` takes them out.
    void copyWholeLines(bool andCut) {
        if (andCut && memo.readOnly()) return;
        const std::intptr_t firstLine = memo.send(SCI_LINEFROMPOSITION, selectionStart());
        const std::intptr_t lastLine = memo.send(SCI_LINEFROMPOSITION, selectionEnd());
        const auto start = static_cast<std::size_t>(memo.send(SCI_POSITIONFROMLINE, firstLine));
        std::intptr_t end = memo.send(SCI_POSITIONFROMLINE, lastLine + 1);
        if (end < 0) end = memo.send(SCI_GETLENGTH);
        const std::size_t length = static_cast<std::size_t>(end) - start;
        if (length == 0) return;
        runShowingErrors([&] {
            setClipboardBytes(memo.bytes(start, length));
            if (!andCut) return;
            memo.editWhole([&] {
                memo.send(SCI_SETSEL, start, end);
                memo.send(SCI_CLEAR);
            });
        });
    }

    // Scintilla's own menu would copy and paste through its own conversion; this one has the
    // same commands through Brisel's clipboard.
    void showMenu(LPARAM where) {
        POINT point{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
        if (where == -1) {
            // From the keyboard: at the caret.
            const std::intptr_t caret = memo.send(SCI_GETCURRENTPOS);
            point = {static_cast<LONG>(memo.send(SCI_POINTXFROMPOSITION, 0, caret)),
                     static_cast<LONG>(memo.send(SCI_POINTYFROMPOSITION, 0, caret))};
            ClientToScreen(window, &point);
        }
        const bool writable = !memo.readOnly();
        const bool selected = selectionEnd() > selectionStart();
        const bool clipboardText = clipboardHoldsText();
        HMENU menu = CreatePopupMenu();
        const auto add = [menu](UINT command, bool enabled, const wchar_t* text) {
            AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, text);
        };
        add(undoCommand, writable && memo.send(SCI_CANUNDO), L"&Undo");
        add(redoCommand, writable && memo.send(SCI_CANREDO), L"&Redo");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        add(cutCommand, writable && selected, L"Cu&t");
        add(copyCommand, selected, L"&Copy");
        add(pasteCommand, writable && clipboardText, L"&Paste");
        add(deleteCommand, writable && selected, L"Delete");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        add(selectAllCommand, memo.size() > 0, L"Select All");
        const auto command =
            static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                             point.x, point.y, 0, window, nullptr));
        DestroyMenu(menu);
        switch (command) {
            case undoCommand:
                memo.editWhole([this] { memo.send(SCI_UNDO); });
                break;
            case redoCommand:
                memo.editWhole([this] { memo.send(SCI_REDO); });
                break;
            case cutCommand:
                cut();
                break;
            case copyCommand:
                copy();
                break;
            case pasteCommand:
                paste();
                break;
            case deleteCommand:
                memo.editWhole([this] { memo.send(SCI_CLEAR); });
                break;
            case selectAllCommand:
                memo.selectAll();
                break;
            default:
                break;
        }
    }

    TMemo& memo;
    HWND window = nullptr;
    TFont font{"Courier New", 9};
    TColor textColor = clWindowText;
    TColor background = clWindow;
    bool drawingHeld = false;
};

TMemo::TMemo(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>(*this)) {
    // Both scroll bars from the start: Scintilla then keeps them in view, disabled while the
    // text fits.
    HWND window = owner->impl().makeControl(L"Scintilla", WS_TABSTOP | WS_VSCROLL | WS_HSCROLL,
                                            WS_EX_CLIENTEDGE);
    setHandle(window);
    m_impl->window = window;
    attach(reinterpret_cast<DirectFunction>(SendMessageW(window, SCI_GETDIRECTFUNCTION, 0, 0)),
           static_cast<std::intptr_t>(SendMessageW(window, SCI_GETDIRECTPOINTER, 0, 0)));
    // Scintilla's own clipboard commands and menu convert text with the system's best fit;
    // the area's keys and menu use Brisel's clipboard instead.
    send(SCI_USEPOPUP, SC_POPUP_NEVER);
    for (const int key : {'C' + (SCMOD_CTRL << 16), 'X' + (SCMOD_CTRL << 16),
                          'V' + (SCMOD_CTRL << 16), 'L' + (SCMOD_CTRL << 16),
                          'T' + ((SCMOD_CTRL | SCMOD_SHIFT) << 16), SCK_INSERT + (SCMOD_CTRL << 16),
                          SCK_INSERT + (SCMOD_SHIFT << 16), SCK_DELETE + (SCMOD_SHIFT << 16)})
        send(SCI_CLEARCMDKEY, static_cast<std::uintptr_t>(key));
    m_impl->applyStyle();
    subclassControl(window, *m_impl);
    takeDropsOn(window, [this](const std::function<void()>& edit) { editWhole(edit); });
}

TMemo::~TMemo() {
    HWND window = windowOf(*this);
    if (TForm::Impl* form = TForm::Impl::of(window)) form->removeControl(window);
    DestroyWindow(window);
}

void TMemo::setTextColor(TColor color) {
    m_impl->textColor = color;
    m_impl->applyStyle();
}

void TMemo::setBackground(TColor color) {
    m_impl->background = color;
    m_impl->applyStyle();
}

void TMemo::setWordWrap(bool wrap) {
    send(SCI_SETWRAPMODE, wrap ? SC_WRAP_WORD : SC_WRAP_NONE);
    send(SCI_SETHSCROLLBAR, wrap ? 0 : 1);
    send(SCI_SETVSCROLLBAR, wrap ? 0 : 1);
    // Turned on again, the bars show at once and then stay.
    if (!wrap) ShowScrollBar(m_impl->window, SB_BOTH, TRUE);
}
