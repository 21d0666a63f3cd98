// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32_clipboard_picture.h"

#include <cstring>
#include <string>

#include "platform/platform_error.h"
#include "win32_application.h"

namespace brisel::win32 {

namespace {

// A movable memory block holding `bytes`, as the clipboard takes data; null when there is no
// memory for it.
HGLOBAL globalCopyOf(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

}  // namespace

std::string dibBytesOf(HBITMAP bitmap) {
    BITMAP shape{};
    if (!bitmap || !GetObjectW(bitmap, sizeof shape, &shape) || shape.bmWidth <= 0 ||
        shape.bmHeight <= 0)
        return {};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = shape.bmWidth;
    // Positive: bottom-up, the order every reader of CF_DIB takes.
    header.biHeight = shape.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(shape.bmWidth);
    header.biSizeImage = static_cast<DWORD>(rowBytes * static_cast<std::size_t>(shape.bmHeight));
    std::string bytes(sizeof header + header.biSizeImage, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight),
                               bytes.data() + sizeof header,
                               reinterpret_cast<BITMAPINFO*>(bytes.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != shape.bmHeight) return {};
    return bytes;
}

void putPicturesOnClipboard(HENHMETAFILE metafile, HBITMAP bitmap) {
    // A GDI bitmap handle means nothing to another process on every system; the DIB's bytes do.
    const std::string dib = dibBytesOf(bitmap);
    if (bitmap) DeleteObject(bitmap);
    HGLOBAL dibBlock = dib.empty() ? nullptr : globalCopyOf(dib);
    if (!openClipboard()) {
        if (metafile) DeleteEnhMetaFile(metafile);
        if (dibBlock) GlobalFree(dibBlock);
        throw PlatformError("Cannot open the clipboard");
    }
    EmptyClipboard();
    const bool placed = metafile && SetClipboardData(CF_ENHMETAFILE, metafile) != nullptr;
    if (metafile && !placed) DeleteEnhMetaFile(metafile);
    if (dibBlock && !SetClipboardData(CF_DIB, dibBlock)) GlobalFree(dibBlock);
    CloseClipboard();
    if (!placed) throw PlatformError("Cannot put the chart on the clipboard");
}

}  // namespace brisel::win32
