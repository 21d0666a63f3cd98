// SPDX-License-Identifier: GPL-3.0-or-later
// Identity on Windows: where a file is stored (its volume and file index), the name at the end of
// its links, and the id of the file a name leads to.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "files.h"
#include "windows_system.h"

namespace brisel::io {

bool identify(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                information.nFileIndexLow, information.nNumberOfLinks,
                information.dwFileAttributes};
    return true;
}

std::wstring finalNameOf(HANDLE file, const std::wstring& fallback) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return fallback;
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length);
    }
}

std::optional<FileId> idOf(const fs::path& path) {
    if (isReservedName(path) || isPattern(path)) return std::nullopt;
    std::wstring name;
    try {
        name = systemName(path, Kind::cannotOpen);
    } catch (const FileError&) {
        return std::nullopt;
    }
    // Asking for attributes only opens even a file that another program holds open.
    const Handle file(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FileIdentity identity;
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !identify(file.get(), identity) || (identity.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return FileId{identity.volume, (std::uint64_t{identity.indexHigh} << 32) | identity.indexLow};
}

}  // namespace brisel::io
