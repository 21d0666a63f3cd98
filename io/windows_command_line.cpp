// SPDX-License-Identifier: GPL-3.0-or-later
// The command line on Windows: the arguments read from the system's UTF-16 command line, the
// wildcards that neither cmd.exe nor PowerShell expands, standard streams that carry bytes
// unchanged, and the mutex that tells the installer that the program runs.
#include <windows.h>
// After windows.h, whose types it uses.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line.h"
#include "windows_system.h"

namespace brisel::io {

std::vector<std::string> commandLineArguments(int, char**) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int index = 1; index < count; ++index) arguments.push_back(utf8(words[index]));
    ::LocalFree(words);
    return arguments;
}

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool holdsWildcard(std::wstring_view text) {
    return text.find_first_of(L"*?") != std::wstring_view::npos;
}

// The entries of `folder` (as the user wrote it, empty for the current one) whose names match
// `pattern`: folders only, or files only. Hidden entries are left out, as Explorer leaves them.
std::vector<std::wstring> entriesMatching(const std::wstring& folder, const std::wstring& pattern,
                                          bool folders) {
    const std::wstring search =
        systemName(fs::path(folder.empty() ? L"." : folder) / pattern, Kind::cannotOpen);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileExW(
        search.c_str(), FindExInfoBasic, &entry,
        folders ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name = entry.cFileName;
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name == L"." || name == L".." || isFolder != folders ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
            continue;
        }
        names.emplace_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    // In the order Explorer lists them, which the file system does not promise.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                      static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
    });
    return names;
}

}  // namespace

std::vector<std::string> filesMatching(const std::string& argument) {
    const std::wstring pattern = wide(argument);
    if (!holdsWildcard(pattern) || startsWith(pattern, L"\\\\?\\")) return {argument};
    // A drive letter stays in front ("D:*.txt" is in drive D's current folder).
    const bool drive = pattern.size() > 1 && pattern[1] == L':';
    // The pattern's parts, each with the separators after it, so that a match reads as typed.
    std::vector<std::pair<std::wstring, std::wstring>> parts;
    for (std::size_t at = drive ? 2 : 0; at < pattern.size();) {
        std::size_t end = at;
        while (end < pattern.size() && !isSeparator(pattern[end])) ++end;
        std::size_t next = end;
        while (next < pattern.size() && isSeparator(pattern[next])) ++next;
        parts.emplace_back(pattern.substr(at, end - at), pattern.substr(end, next - end));
        at = next;
    }
    // Each folder matched so far, written as the user would; the parts before the first wildcard
    // (a drive, a root, plain folders) are taken as they are.
    std::vector<std::wstring> matches = {drive ? pattern.substr(0, 2) : L""};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const auto& [part, separators] = parts[index];
        const bool last = index + 1 == parts.size();
        std::vector<std::wstring> longer;
        for (const std::wstring& folder : matches) {
            if (!holdsWildcard(part)) {
                longer.push_back(folder + part + separators);
                continue;
            }
            for (const std::wstring& name : entriesMatching(folder, part, !last)) {
                longer.push_back(folder + name + separators);
            }
        }
        matches = std::move(longer);
    }
    if (matches.empty()) return {argument};
    std::vector<std::string> files;
    for (const std::wstring& match : matches) files.push_back(utf8(match));
    return files;
}

namespace {

UINT consoleCodePage = 0;

void restoreConsoleCodePage() { ::SetConsoleOutputCP(consoleCodePage); }

}  // namespace

void announceRunning() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(folder.size()));
        if (length == 0) return;
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        folder.resize(2 * folder.size());
    }
    const std::size_t cut = folder.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut == 0) return;
    folder.resize(cut);
    // Lower case as the installer makes it, by the invariant locale's rules.
    std::wstring lower(folder.size(), L'\0');
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, folder.c_str(),
                        static_cast<int>(folder.size()), lower.data(),
                        static_cast<int>(lower.size()), nullptr, nullptr, 0) == 0)
        return;
    folder = lower;
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    // Never closed: the system lets it go when the program ends, however it ends.
    ::CreateMutexW(nullptr, FALSE, (L"Brisel running in " + folder).c_str());
}

void setUpStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    if (::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        consoleCodePage = ::GetConsoleOutputCP();
        if (consoleCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
            std::atexit(restoreConsoleCodePage);
        }
    }
}

}  // namespace brisel::io
