// SPDX-License-Identifier: GPL-3.0-or-later
// A text area's clipboard: its bytes as UTF-16 text for other programs and, exactly, in a format
// of Brisel's own; read back from Brisel's format first, else from another program's text.
#include "win32_memo_clipboard.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_error.h"
#include "platform/tmemo.h"
#include "table/windows1252.h"
#include "win32_application.h"

using namespace brisel::win32;

namespace {

// The area's own copies carry the bytes in this format too, with their length in front:
// Windows rounds a clipboard block up, so its size does not tell where the bytes end.
UINT bytesFormat() {
    static const UINT format = RegisterClipboardFormatW(L"Brisel bytes");
    return format;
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

}  // namespace

namespace brisel::win32 {

bool clipboardHoldsText() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(bytesFormat());
}

}  // namespace brisel::win32

void TMemo::setClipboardBytes(std::string_view bytes) {
    ClipboardOpen clipboard;
    if (!clipboard) throw PlatformError("Cannot open the clipboard");
    EmptyClipboard();
    const std::u16string text = brisel::table::utf16OfWindows1252(bytes);
    putOnClipboard(CF_UNICODETEXT, (text.size() + 1) * sizeof(char16_t), [&](char* block) {
        std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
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
        const auto* text = static_cast<const char16_t*>(GlobalLock(unicode));
        std::optional<std::string> bytes;
        if (text) {
            // The text ends at its NUL, or with the block.
            const std::u16string_view block(text, GlobalSize(unicode) / sizeof(char16_t));
            bytes = brisel::table::windows1252OfUtf16(block.substr(0, block.find(u'\0')));
        }
        GlobalUnlock(unicode);
        return bytes;
    }
    return std::nullopt;
}
