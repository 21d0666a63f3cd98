// SPDX-License-Identifier: GPL-3.0-or-later
// The text area of the Win32 backend: a Scintilla editor. What it shares with the other backend
// (bytes, capacity, paste) is in platform/tmemo.cpp; here are Windows's keys, focus, context
// menu, drag and drop and clipboard formats.
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <windowsx.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>

#include "Scintilla.h"
#include "platform/platform_error.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tmemo.h"
#include "table/windows1252.h"
#include "win32_form.h"
#include "win32_support.h"

using namespace win32Platform;

namespace {

constexpr wchar_t memoProperty[] = L"Brisel.Memo";

// The area's own copies carry the bytes in this format too, with their length in front:
// Windows rounds a clipboard block up, so its size does not tell where the bytes end.
UINT bytesFormat() {
    static const UINT format = RegisterClipboardFormatW(L"Brisel bytes");
    return format;
}

// Windows-1252 bytes as UTF-16 text for other programs.
std::wstring decode(std::string_view bytes) {
    std::wstring text(bytes.size(), L'\0');
    for (std::size_t at = 0; at < bytes.size(); ++at)
        text[at] = static_cast<wchar_t>(
            brisel::table::unicodeOfWindows1252(static_cast<unsigned char>(bytes[at])));
    return text;
}

// UTF-16 text of another program as Windows-1252 bytes, "?" for a character the code page
// lacks (one "?" for a character outside the Basic Multilingual Plane).
std::string encode(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const wchar_t unit = text[at];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) ++at;
        const bool surrogate = unit >= 0xD800 && unit < 0xE000;
        bytes += surrogate ? '?' : brisel::table::windows1252OfUnicode(static_cast<char16_t>(unit));
    }
    return bytes;
}

class ClipboardOpen {
public:
    ClipboardOpen() : m_open(openClipboard()) {}
    ~ClipboardOpen() {
        if (m_open) CloseClipboard();
    }
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

// Puts a block of `size` bytes, filled by `fill`, on the open clipboard.
template <class Fill>
void putOnClipboard(UINT format, std::size_t size, Fill fill) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) throw std::bad_alloc();
    fill(static_cast<char*>(GlobalLock(block)));
    GlobalUnlock(block);
    if (!SetClipboardData(format, block)) GlobalFree(block);
}

// The first local file among the dropped data, UTF-8; empty when there is none.
std::string firstFile(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&format, &medium))) return {};
    std::string path;
    auto drop = static_cast<HDROP>(medium.hGlobal);
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        std::wstring name(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size())));
        path = toUtf8(name);
    }
    ReleaseStgMedium(&medium);
    return path;
}

bool holdsFiles(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data && data->QueryGetData(&format) == S_OK;
}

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

    static Impl* of(HWND window) { return static_cast<Impl*>(GetPropW(window, memoProperty)); }

    /// Runs a drop or another edit of the user's that the capacity refuses whole.
    void asOneEdit(const std::function<void()>& edit) { memo.editWhole(edit); }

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

    static LRESULT CALLBACK subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR /*id*/, DWORD_PTR data) {
        relayToHints(window, message, wParam, lParam);
        try {
            return reinterpret_cast<Impl*>(data)->handle(window, message, wParam, lParam);
        } catch (const std::exception&) {
            // No error may cross the system's code; the commands show their own.
            beep();
            return 0;
        }
    }

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        LRESULT result = 0;
        const auto editor = [&] { result = DefSubclassProc(window, message, wParam, lParam); };
        switch (message) {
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
            case WM_NCDESTROY:
                RemoveWindowSubclass(window, subclass, 0);
                RemovePropW(window, memoProperty);
                break;
            default:
                break;
        }
        editor();
        return result;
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
        const bool clipboardText =
            IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(bytesFormat());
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
    bool takesFiles = false;
    bool drawingHeld = false;
};

namespace {

// A COM object of Brisel's: it counts its references and answers for `Interface` alone.
template <class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> m_references{1};
};

// Text dropped from another program, as Brisel's paste takes it: the Unicode text comes out
// turned into Windows-1252, "?" for what the code page lacks, and back, so that Scintilla's own
// conversion finds no character to put a look-alike in place of. Everything else is the
// source's.
class Windows1252Text final : public ComObject<IDataObject> {
public:
    explicit Windows1252Text(IDataObject* source) : m_source(source) { m_source->AddRef(); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format->cfFormat != CF_UNICODETEXT || !(format->tymed & TYMED_HGLOBAL))
            return m_source->GetData(format, medium);
        FORMATETC unicode{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM original{};
        const HRESULT result = m_source->GetData(&unicode, &original);
        if (FAILED(result)) return result;
        const auto* text = static_cast<const wchar_t*>(GlobalLock(original.hGlobal));
        const std::wstring kept =
            text ? decode(encode(std::wstring_view(
                       text, wcsnlen(text, GlobalSize(original.hGlobal) / sizeof(wchar_t)))))
                 : std::wstring();
        GlobalUnlock(original.hGlobal);
        ReleaseStgMedium(&original);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (kept.size() + 1) * sizeof(wchar_t));
        if (!block) return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(block), kept.c_str(), (kept.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        *medium = STGMEDIUM{};
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
        return m_source->GetDataHere(format, medium);
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return m_source->QueryGetData(format);
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        return m_source->GetCanonicalFormatEtc(in, out);
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        return m_source->SetData(format, medium, release);
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        return m_source->EnumFormatEtc(direction, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                      DWORD* connection) override {
        return m_source->DAdvise(format, flags, sink, connection);
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override {
        return m_source->DUnadvise(connection);
    }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) override {
        return m_source->EnumDAdvise(advises);
    }

private:
    ~Windows1252Text() override { m_source->Release(); }

    IDataObject* m_source;
};

// The drop target of a text area: files go to the form's drop handler, text to Scintilla's own
// target, whose insertion is one edit of the user's, refused whole past the capacity.
class AreaDropTarget final : public ComObject<IDropTarget> {
public:
    AreaDropTarget(TMemo::Impl& area, IDropTarget* editor) : m_area(area), m_editor(editor) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                        DWORD* effect) override {
        m_files = form() && form()->onFileDrop && holdsFiles(data);
        if (m_files) return fileEffect(effect);
        return m_editor->DragEnter(data, keys, point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
        if (m_files) return fileEffect(effect);
        return m_editor->DragOver(keys, point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        return m_files ? S_OK : m_editor->DragLeave();
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                   DWORD* effect) override {
        if (!m_files) {
            auto* text = new Windows1252Text(data);
            HRESULT result = S_OK;
            m_area.asOneEdit([&] { result = m_editor->Drop(text, keys, point, effect); });
            text->Release();
            return result;
        }
        fileEffect(effect);
        const std::string path = firstFile(data);
        TForm::Impl* target = form();
        if (!path.empty() && target && target->onFileDrop)
            runShowingErrors([&] { target->onFileDrop(path); });
        return S_OK;
    }

private:
    ~AreaDropTarget() override = default;

    TForm::Impl* form() const { return TForm::Impl::of(m_area.window); }

    static HRESULT fileEffect(DWORD* effect) {
        *effect = (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    TMemo::Impl& m_area;
    // Scintilla's own target; it lives as long as the editor's window.
    IDropTarget* m_editor;
    bool m_files = false;
};

}  // namespace

namespace win32Platform {

bool handleMemoNotification(const NMHDR& header) {
    TMemo::Impl* area = TMemo::Impl::of(header.hwndFrom);
    if (!area) return false;
    area->notify(reinterpret_cast<const SCNotification&>(header));
    return true;
}

void setEditorFont(HWND editor, const TFont& font) {
    if (TMemo::Impl* area = TMemo::Impl::of(editor)) {
        area->font = font;
        area->applyStyle();
    }
}

void takeFileDropsOn(HWND editor) {
    TMemo::Impl* area = TMemo::Impl::of(editor);
    if (!area || area->takesFiles) return;
    // Scintilla registers its own target when its window is made; the system keeps it with
    // the window under this name.
    auto* own = static_cast<IDropTarget*>(GetPropW(editor, L"OleDropTargetInterface"));
    if (!own) return;
    auto* target = new AreaDropTarget(*area, own);
    RevokeDragDrop(editor);
    if (SUCCEEDED(RegisterDragDrop(editor, target))) area->takesFiles = true;
    target->Release();
}

}  // namespace win32Platform

TMemo::TMemo(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>(*this)) {
    // Both scroll bars from the start: Scintilla then keeps them in view, disabled while the
    // text fits.
    HWND window = owner->impl().makeControl(L"Scintilla", WS_TABSTOP | WS_VSCROLL | WS_HSCROLL,
                                            WS_EX_CLIENTEDGE, ControlLook::Kind::editor);
    setHandle(window);
    m_impl->window = window;
    SetPropW(window, memoProperty, m_impl.get());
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
    SetWindowSubclass(window, Impl::subclass, 0, reinterpret_cast<DWORD_PTR>(m_impl.get()));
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

void TMemo::setClipboardBytes(std::string_view bytes) {
    ClipboardOpen clipboard;
    if (!clipboard) throw PlatformError("Cannot open the clipboard");
    EmptyClipboard();
    const std::wstring text = decode(bytes);
    putOnClipboard(CF_UNICODETEXT, (text.size() + 1) * sizeof(wchar_t), [&](char* block) {
        std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    });
    const std::uint64_t length = bytes.size();
    putOnClipboard(bytesFormat(), sizeof length + bytes.size(), [&](char* block) {
        std::memcpy(block, &length, sizeof length);
        if (!bytes.empty()) std::memcpy(block + sizeof length, bytes.data(), bytes.size());
    });
}

std::optional<std::string> TMemo::clipboardBytes() {
    ClipboardOpen clipboard;
    if (!clipboard) return std::nullopt;
    if (HANDLE own = GetClipboardData(bytesFormat())) {
        const std::size_t size = GlobalSize(own);
        const auto* block = static_cast<const char*>(GlobalLock(own));
        std::uint64_t length = 0;
        std::optional<std::string> bytes;
        if (block && size >= sizeof length) {
            std::memcpy(&length, block, sizeof length);
            if (length <= size - sizeof length) bytes.emplace(block + sizeof length, length);
        }
        GlobalUnlock(own);
        if (bytes) return bytes;
    }
    if (HANDLE unicode = GetClipboardData(CF_UNICODETEXT)) {
        const std::size_t size = GlobalSize(unicode) / sizeof(wchar_t);
        const auto* text = static_cast<const wchar_t*>(GlobalLock(unicode));
        std::optional<std::string> bytes;
        if (text) bytes = encode(std::wstring_view(text, wcsnlen(text, size)));
        GlobalUnlock(unicode);
        return bytes;
    }
    return std::nullopt;
}
