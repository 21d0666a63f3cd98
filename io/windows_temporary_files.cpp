// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files on Windows: a save's new file under a name no file has yet, the copy of an
// output written in place, and the removal of those that a killed run left behind.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <random>
#include <string>
#include <string_view>

#include "files.h"
#include "temporary_names.h"
#include "windows_system.h"

namespace brisel::io {
bool createTemporary(const std::wstring& folder, DWORD flags, Temporary& made, DWORD& error) {
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = folder + L"\\" + temporaryName<wchar_t>(random());
        // Shared for deleting only: the handler of a closed console may remove it while it is
        // open, and nobody else may open it, which tells the next save that it is in use.
        const HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                          FILE_SHARE_DELETE, nullptr, CREATE_NEW, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            made = {Handle(file), candidate};
            return true;
        }
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// A file that holds a copy of an output until it is written in place: beside the target where its
// folder takes a new file, else in the system's temporary folder; it goes when it is closed,
// whatever happens to the program.
Handle unnamedCopyFor(const std::wstring& target) {
    const DWORD flags = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;
    Temporary copy;
    DWORD error = 0;
    bool made = createTemporary(folderOf(target), flags, copy, error);
    if (!made) {
        wchar_t systemFolder[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, systemFolder);
        if (length > 0 && length <= MAX_PATH) {
            // Without the separator it ends in.
            const fs::path folder = std::wstring_view(systemFolder, length - 1);
            made = createTemporary(systemName(folder, Kind::cannotCreate), flags, copy, error);
        }
    }
    if (!made) fail(Kind::cannotCreate, error);
    return std::move(copy.file);
}

void removeStaleTemporaries(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileExW((folder + L"\\.brisel-*.tmp").c_str(), FindExInfoBasic,
                                           &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        constexpr DWORD notFiles = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((entry.dwFileAttributes & notFiles) != 0 ||
            !isTemporaryName(std::wstring_view(entry.cFileName))) {
            continue;
        }
        const Handle file(::CreateFileW((folder + L"\\" + entry.cFileName).c_str(), DELETE, 0,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
        FileIdentity identity;
        if (!file.valid() || !identify(file.get(), identity) || identity.links != 1) continue;
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

}  // namespace brisel::io
