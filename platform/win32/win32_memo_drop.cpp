// SPDX-License-Identifier: GPL-3.0-or-later
// The drop target of a text area, in front of Scintilla's own: files for the form, text as the
// area's paste takes it.
#include "win32_memo_drop.h"

#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "table/windows1252.h"

using namespace brisel::win32;

namespace {

// The dropped files as a block of the shell's drop format, which its receiver frees with
// DragFinish; null when the data holds none.
HGLOBAL droppedFiles(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&format, &medium))) return nullptr;
    const SIZE_T size = GlobalSize(medium.hGlobal);
    const void* source = GlobalLock(medium.hGlobal);
    HGLOBAL copy = source && size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    if (copy) {
        std::memcpy(GlobalLock(copy), source, size);
        GlobalUnlock(copy);
    }
    if (source) GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return copy;
}

bool holdsFiles(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data && data->QueryGetData(&format) == S_OK;
}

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
        const auto* text = static_cast<const char16_t*>(GlobalLock(original.hGlobal));
        std::u16string kept;
        if (text) {
            // The text ends at its NUL, or with the block.
            const std::u16string_view given(text, GlobalSize(original.hGlobal) / sizeof(char16_t));
            kept = brisel::table::utf16OfWindows1252(
                brisel::table::windows1252OfUtf16(given.substr(0, given.find(u'\0'))));
        }
        GlobalUnlock(original.hGlobal);
        ReleaseStgMedium(&original);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (kept.size() + 1) * sizeof(char16_t));
        if (!block) return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(block), kept.c_str(), (kept.size() + 1) * sizeof(char16_t));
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

// The drop target of a text area: files go to the form, as the shell's WM_DROPFILES, when it
// accepts files; text goes to Scintilla's own target, whose insertion is one edit of the user's,
// refused whole past the capacity.
class AreaDropTarget final : public ComObject<IDropTarget> {
public:
    AreaDropTarget(HWND area, OneEdit asOneEdit, IDropTarget* editor)
        : m_area(area), m_asOneEdit(std::move(asOneEdit)), m_editor(editor) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                        DWORD* effect) override {
        m_files = formTakesFiles() && holdsFiles(data);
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
            m_asOneEdit([&] { result = m_editor->Drop(text, keys, point, effect); });
            text->Release();
            return result;
        }
        fileEffect(effect);
        if (HGLOBAL files = droppedFiles(data); files && formTakesFiles())
            SendMessageW(GetParent(m_area), WM_DROPFILES, reinterpret_cast<WPARAM>(files), 0);
        else if (files)
            GlobalFree(files);
        return S_OK;
    }

private:
    ~AreaDropTarget() override = default;

    // Whether the area's form takes files dropped on it (DragAcceptFiles).
    bool formTakesFiles() const {
        HWND form = GetParent(m_area);
        return form && (GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    }

    static HRESULT fileEffect(DWORD* effect) {
        *effect = (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    HWND m_area;
    OneEdit m_asOneEdit;
    // Scintilla's own target; it lives as long as the editor's window.
    IDropTarget* m_editor;
    bool m_files = false;
};

}  // namespace

namespace brisel::win32 {

void takeDropsOn(HWND area, OneEdit asOneEdit) {
    auto* own = static_cast<IDropTarget*>(GetPropW(area, L"OleDropTargetInterface"));
    if (!own) return;
    auto* target = new AreaDropTarget(area, std::move(asOneEdit), own);
    RevokeDragDrop(area);
    RegisterDragDrop(area, target);
    target->Release();
}

}  // namespace brisel::win32
