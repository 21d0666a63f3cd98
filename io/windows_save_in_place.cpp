// SPDX-License-Identifier: GPL-3.0-or-later
// A file rewritten in place on Windows, where ReplaceFileW is refused or the file has other
// links: its old content kept beside it as NAME~ first, the new size reserved, then the new
// bytes written over the old ones.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "windows_save.h"
#include "windows_system.h"

namespace brisel::io {
namespace {

constexpr std::size_t copyBlockSize = std::size_t{1} << 20;

}  // namespace

void OutputFile::State::finishInPlace() {
    copyInPlace(side.get(), size);
    side.reset();
}

// Copies the old content beside the file as NAME~ and puts the copy on disk before the file is
// rewritten, so that whatever stops the program half way, the old content stands whole there.
void OutputFile::State::keepOldContent() {
    const Handle source(::CreateFileW(finalName.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.valid()) fail(Kind::cannotCreate, ::GetLastError());
    Temporary copy;
    DWORD error = 0;
    if (!createTemporary(folderOf(finalName), FILE_ATTRIBUTE_NORMAL, copy, error)) {
        fail(Kind::cannotCreate, error);
    }
    TemporaryName copyName;
    copyName.set(copy.name);
    std::vector<char> block(copyBlockSize);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source.get(), block.data(), static_cast<DWORD>(block.size()), &got,
                        nullptr)) {
            error = ::GetLastError();
            copy.file.reset();
            copyName.remove();
            fail(Kind::cannotWrite, error);
        }
        if (got == 0) break;
        if ((error = writeAll(copy.file.get(), std::string_view(block.data(), got))) != 0) {
            copy.file.reset();
            copyName.remove();
            fail(Kind::cannotWrite, error);
        }
    }
    error = syncFile(copy.file.get());
    if (const DWORD closing = copy.file.close(); error == 0) error = closing;
    const std::wstring kept = finalName + L"~";
    if (error == 0 && !::MoveFileExW(copy.name.c_str(), kept.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = ::GetLastError();
    }
    if (error != 0) {
        copyName.remove();
        fail(Kind::cannotWrite, error);
    }
    copyName.clear();
    keptName = kept;
}

void OutputFile::State::removeKeptCopy() {
    if (keptName.empty()) return;
    ::DeleteFileW(keptName.c_str());
    keptName.clear();
}

Handle OutputFile::State::openInPlace() {
    Handle file(::CreateFileW(finalName.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) fail(Kind::cannotWrite, ::GetLastError());
    return file;
}

// Reserves the space of the new content before any old byte is touched, so that a full disk
// is reported while the old file is whole. The file keeps its length meanwhile.
void OutputFile::State::reserveInPlace(std::uint64_t newSize) {
    FILE_STANDARD_INFO before{};
    if (!::GetFileInformationByHandleEx(target.get(), FileStandardInfo, &before, sizeof before)) {
        fail(Kind::cannotWrite, ::GetLastError());
    }
    if (newSize <= static_cast<std::uint64_t>(before.AllocationSize.QuadPart)) return;
    FILE_ALLOCATION_INFO space{};
    space.AllocationSize.QuadPart = static_cast<LONGLONG>(newSize);
    if (::SetFileInformationByHandle(target.get(), FileAllocationInfo, &space, sizeof space)) {
        return;
    }
    const DWORD error = ::GetLastError();
    // A file system that cannot reserve space cannot say beforehand that it is full: the file is
    // written without the reservation.
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_NOT_SUPPORTED) {
        return;
    }
    fail(Kind::cannotWrite, error);
}

void OutputFile::State::endInPlace(std::uint64_t newSize) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(newSize);
    if (!::SetFileInformationByHandle(target.get(), FileEndOfFileInfo, &end, sizeof end)) {
        fail(Kind::cannotWrite, ::GetLastError());
    }
    if (const DWORD error = syncFile(target.get())) fail(Kind::cannotWrite, error);
    if (const DWORD error = target.close()) fail(Kind::cannotWrite, error);
    // The new content is on disk: the copy of the old one has done its work.
    removeKeptCopy();
}

void OutputFile::State::putInPlace(std::string_view bytes) {
    const PuttingInPlace putting;
    keepOldContent();
    reserveInPlace(bytes.size());
    targetTouched = true;
    const std::uint64_t start = 0;
    if (const DWORD error = writeAll(target.get(), bytes, &start)) fail(Kind::cannotWrite, error);
    endInPlace(bytes.size());
}

void OutputFile::State::copyInPlace(HANDLE copy, std::uint64_t newSize) {
    const PuttingInPlace putting;
    keepOldContent();
    reserveInPlace(newSize);
    targetTouched = true;
    std::vector<char> block(copyBlockSize);
    std::uint64_t offset = 0;
    while (offset < newSize) {
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(copy, block.data(), static_cast<DWORD>(block.size()), &got, &position)) {
            fail(Kind::cannotWrite, ::GetLastError());
        }
        if (got == 0) fail(Kind::cannotWrite, ERROR_HANDLE_EOF);
        if (const DWORD error =
                writeAll(target.get(), std::string_view(block.data(), got), &offset)) {
            fail(Kind::cannotWrite, error);
        }
        offset += got;
    }
    endInPlace(newSize);
}

}  // namespace brisel::io
