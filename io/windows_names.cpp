// SPDX-License-Identifier: GPL-3.0-or-later
// Names on Windows: UTF-8 and UTF-16, the names of devices and patterns that are no file's, and
// the full \\?\ name that the system is given for a path.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "windows_system.h"

namespace brisel::io {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          length);
    return text;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          length, nullptr, nullptr);
    return bytes;
}

// True for the names that Win32 gives to devices in every folder: CON, PRN, AUX, NUL, COM0 to
// COM9, LPT0 to LPT9 (also with the superscript digits), CONIN$ and CONOUT$, in any case,
// whatever extension follows and with spaces before it ("nul.brs", "Com1 .txt").
bool isReservedName(const fs::path& path) {
    std::wstring name = path.filename().native();
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    for (wchar_t& c : name) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    static const std::wstring_view devices[] = {L"CON", L"PRN",    L"AUX",
                                                L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::find(std::begin(devices), std::end(devices), name) != std::end(devices)) return true;
    if (name.size() != 4 || !(startsWith(name, L"COM") || startsWith(name, L"LPT"))) return false;
    const wchar_t digit = name[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' ||
           digit == L'\u00b3';
}

// True when the name as given holds `*` or `?`, which no Windows file name holds: it is a pattern
// that matched nothing.
bool isPattern(const fs::path& path) {
    std::wstring_view name = path.native();
    if (startsWith(name, L"\\\\?\\") || startsWith(name, L"\\\\.\\")) name.remove_prefix(4);
    return name.find_first_of(L"*?") != std::wstring_view::npos;
}

// The name that the system is given for `path`: the full path, with `/` made `\` and `.` and
// `..` resolved, behind the \\?\ prefix that lifts the limit of MAX_PATH characters. Names of
// devices (\\.\pipe\...) and names already prefixed go as they are.
std::wstring systemName(const fs::path& path, Kind kind) {
    const std::wstring& given = path.native();
    if (startsWith(given, L"\\\\?\\") || startsWith(given, L"\\\\.\\")) return given;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                                                full.data(), nullptr);
        if (length == 0) fail(kind, ::GetLastError());
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring folderOf(const std::wstring& name) {
    const auto cut = name.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring(L".") : name.substr(0, cut);
}

}  // namespace brisel::io
