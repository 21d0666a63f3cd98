// SPDX-License-Identifier: GPL-3.0-or-later
// Errors on Windows in the user's words: those that the POSIX implementation gives for the same
// failure, so that a message reads the same on every system, and Windows's own for the rest.
#include <windows.h>

#include <cwctype>
#include <string>

#include "files.h"
#include "windows_system.h"

namespace brisel::io {
namespace {

// Windows says "path not found" for a name below a regular file, where POSIX systems say "not a
// directory": the nearest existing folder on the way tells which it is.
DWORD refinedError(const std::wstring& name, DWORD error) {
    if (error != ERROR_PATH_NOT_FOUND) return error;
    for (auto cut = name.find_last_of(L'\\'); cut != std::wstring::npos && cut > 4;
         cut = name.find_last_of(L'\\', cut - 1)) {
        const DWORD attributes = ::GetFileAttributesW(name.substr(0, cut).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? error : ERROR_DIRECTORY;
    }
    return error;
}

}  // namespace

std::string reasonOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return "No such file or directory";
        case ERROR_DIRECTORY:
            return "Not a directory";
        case ERROR_ACCESS_DENIED:
            return "Permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
            return lockedReason;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "No space left on device";
        case ERROR_FILENAME_EXCED_RANGE:
            return "File name too long";
        case ERROR_CANT_RESOLVE_FILENAME:
            return "Too many levels of symbolic links";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return "File exists";
        case ERROR_WRITE_PROTECT:
            return "Read-only file system";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return "Cannot allocate memory";
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return "Broken pipe";
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return "Illegal seek";
        default:
            break;
    }
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    ::LocalFree(text);
    // The system's sentences end in ".\r\n"; the message goes after a colon.
    while (!message.empty() && (std::iswspace(message.back()) || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) return "Windows error " + std::to_string(error);
    return utf8(message);
}

[[noreturn]] void fail(Kind kind, DWORD error) {
    throw FileError(kind, reasonOf(error != 0 ? error : ERROR_GEN_FAILURE));
}

[[noreturn]] void failWith(Kind kind, const char* reason) { throw FileError(kind, reason); }

[[noreturn]] void failFor(Kind kind, const std::wstring& name, DWORD error) {
    fail(kind, refinedError(name, error));
}

}  // namespace brisel::io
