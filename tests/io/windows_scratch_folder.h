// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows tests of the file module share: the reasons a save gives, names that reach any
// file, files held open as another program holds them, a file's identity, and a fresh folder that
// can tell whether anything in it changed.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brisel::io::test {

namespace fs = std::filesystem;

inline const std::string lockedReason = "it is open in another program";
inline const std::string readOnlyReason = "it is read-only";
inline const std::string reservedReason = "the name is reserved for a device";

// The name that reaches a file whatever its length: the full path behind \\?\.
inline std::wstring systemName(const fs::path& path) {
    return L"\\\\?\\" + fs::absolute(path).lexically_normal().make_preferred().native();
}

// Opens a file as another program would, with the access and sharing given.
inline HANDLE openAs(const fs::path& path, DWORD access, DWORD sharing) {
    return ::CreateFileW(systemName(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Holds a file open as another program does while it lives: Excel holds its open workbooks for
// reading and lets nobody else write them.
class HeldOpen {
public:
    HeldOpen(const fs::path& path, DWORD sharing) : m_file(openAs(path, GENERIC_READ, sharing)) {}
    ~HeldOpen() { release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool held() const { return m_file != INVALID_HANDLE_VALUE; }
    void release() {
        if (held()) ::CloseHandle(std::exchange(m_file, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE m_file;
};

inline std::string readBytes(const fs::path& path) {
    const HANDLE file = openAs(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (file == INVALID_HANDLE_VALUE) return "(cannot be read)";
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    ::CloseHandle(file);
    return bytes;
}

inline void writeBytes(const fs::path& path, std::string_view bytes) {
    const HANDLE file = ::CreateFileW(systemName(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write test file " << path.string();
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

inline DWORD attributesOf(const fs::path& path) {
    return ::GetFileAttributesW(systemName(path).c_str());
}

inline void setAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(systemName(path).c_str(), attributes)) << path.string();
}

inline void makeFolder(const fs::path& path) {
    ASSERT_TRUE(::CreateDirectoryW(systemName(path).c_str(), nullptr)) << path.string();
}

// Where a file is stored, how many names it has, and its creation time.
struct Identity {
    DWORD volume = 0;
    ULONGLONG index = 0;
    DWORD links = 0;
    ULONGLONG created = 0;
};

inline Identity identityOf(const fs::path& path) {
    Identity identity;
    const HANDLE file = openAs(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    BY_HANDLE_FILE_INFORMATION information{};
    if (file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &information)) {
        identity = {information.dwVolumeSerialNumber,
                    (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                    information.nNumberOfLinks,
                    (ULONGLONG{information.ftCreationTime.dwHighDateTime} << 32) |
                        information.ftCreationTime.dwLowDateTime};
    }
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return identity;
}

inline bool underWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The entries below `folder`, each folder before what it holds, by their names relative to it;
// listed with the system's own calls, which reach names beyond MAX_PATH.
inline std::vector<fs::path> entriesBelow(const fs::path& folder, const fs::path& relative = {}) {
    std::vector<fs::path> names;
    WIN32_FIND_DATAW entry;
    const fs::path searched = relative.empty() ? folder : folder / relative;
    const HANDLE find = ::FindFirstFileW((systemName(searched) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        names.push_back(relative / name);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            for (fs::path& inner : entriesBelow(folder, names.back())) {
                names.push_back(std::move(inner));
            }
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

// A fresh empty folder in the system's temporary folder, removed with all it holds.
class Scratch {
public:
    Scratch() {
        std::random_device seed;
        m_path = fs::temp_directory_path() /
                 ("brisel-io-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(m_path);
    }
    ~Scratch() {
        auto names = entriesBelow(m_path);
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            const std::wstring entry = systemName(m_path / *name);
            ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!::DeleteFileW(entry.c_str())) ::RemoveDirectoryW(entry.c_str());
        }
        ::RemoveDirectoryW(systemName(m_path).c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& name) const { return m_path / name; }

    // Every entry below the folder by relative name: attributes, links, where it is stored and
    // its content. Equal snapshots mean that nothing was added, removed, replaced or changed.
    std::map<std::wstring, std::string> snapshot() const {
        std::map<std::wstring, std::string> entries;
        for (const fs::path& name : entriesBelow(m_path)) {
            const DWORD attributes = attributesOf(m_path / name);
            const Identity identity = identityOf(m_path / name);
            std::string description = "attributes " + std::to_string(attributes) + " links " +
                                      std::to_string(identity.links) + " index " +
                                      std::to_string(identity.index);
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                description += " [" + readBytes(m_path / name) + "]";
            }
            entries[name.native()] = description;
        }
        return entries;
    }

    // The relative names of every entry below the folder, sorted, in UTF-8.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& [name, description] : snapshot()) names.push_back(fs::path(name).string());
        return names;
    }

private:
    fs::path m_path;
};

// A file to replace, file.txt, and a file of two names, one.brs and two.brs, to write in place.
inline void putFilesToWrite(const Scratch& folder) {
    writeBytes(folder / "file.txt", "keep me\n");
    writeBytes(folder / "one.brs", "old table\r\n");
    ASSERT_TRUE(::CreateHardLinkW(systemName(folder / "two.brs").c_str(),
                                  systemName(folder / "one.brs").c_str(), nullptr));
}

// A folder path longer than MAX_PATH (260 characters) below `base`, made.
inline fs::path longFolderBelow(const fs::path& base) {
    fs::path folder = base;
    for (int level = 0; level < 5; ++level) {
        folder /= std::string(60, static_cast<char>('a' + level));
        makeFolder(folder);
    }
    return folder;
}

}  // namespace brisel::io::test
