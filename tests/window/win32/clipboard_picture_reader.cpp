// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the clipboard's picture from a process of its own, as a program the chart is pasted into
// does, and prints what it finds on one line: "dib WIDTH HEIGHT BITS BLUE", BLUE the pixels of the
// confidence interval's blue per thousand, then " emf RECORDS" where there is a metafile. Exits
// with 1 when there is no CF_DIB to read.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

int main() {
    bool open = false;
    // Another program may hold the clipboard a moment; on a loaded machine, several seconds.
    for (int attempt = 0; attempt < 500 && !open; ++attempt) {
        open = OpenClipboard(nullptr) != FALSE;
        if (!open) Sleep(20);
    }
    if (!open) {
        std::fprintf(stderr, "cannot open the clipboard\n");
        return 1;
    }
    int status = 1;
    if (HANDLE block = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
        const SIZE_T size = GlobalSize(block);
        BITMAPINFOHEADER header{};
        if (bytes && size >= sizeof header) std::memcpy(&header, bytes, sizeof header);
        const std::uint64_t pixels =
            header.biWidth > 0 && header.biHeight != 0
                ? std::uint64_t(header.biWidth) *
                      std::uint64_t(header.biHeight < 0 ? -header.biHeight : header.biHeight)
                : 0;
        std::uint64_t blue = 0;
        if (header.biBitCount == 32 && header.biCompression == BI_RGB &&
            size >= header.biSize + 4 * pixels) {
            for (std::uint64_t index = 0; index < pixels; ++index) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, bytes + header.biSize + 4 * index, 4);
                if ((pixel & 0xFFFFFF) == 0x0072B2) ++blue;
            }
            status = 0;
        }
        std::printf("dib %ld %ld %u %llu", static_cast<long>(header.biWidth),
                    static_cast<long>(header.biHeight), static_cast<unsigned>(header.biBitCount),
                    static_cast<unsigned long long>(pixels ? 1000 * blue / pixels : 0));
        GlobalUnlock(block);
    } else {
        std::printf("no dib");
    }
    if (auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE))) {
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(metafile, sizeof header, &header);
        std::printf(" emf %lu", static_cast<unsigned long>(header.nRecords));
    }
    std::printf("\n");
    CloseClipboard();
    return status;
}
