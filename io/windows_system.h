// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows files of the file module share, and only they include: the errors in the
// user's words, an open handle, writing and flushing, and the names, identity, temporary files
// and interruption guard of a save, each implemented in the windows_*.cpp file that its heading
// names. Names are UTF-8 in the rest of the program and UTF-16 here; every name goes to the
// system as a full path with the \\?\ prefix, so that paths longer than MAX_PATH work too.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "files.h"

namespace brisel::io {

namespace fs = std::filesystem;

using Kind = FileError::Kind;

inline constexpr DWORD largestTransfer = DWORD{1} << 30;
inline const char* const changedReason = "the file changed while it was read";
inline const char* const lockedReason = "it is open in another program";
inline const char* const readOnlyReason = "it is read-only";
inline const char* const reservedReason = "the name is reserved for a device";
// As a FIFO is refused on POSIX systems, in the same words.
inline const char* const waitsReason = "Resource temporarily unavailable";

// ---- Errors (windows_errors.cpp)

// The words of an error: those that the POSIX implementation gives for the same failure, so that
// a message reads the same on every system; Windows's own for the rest.
std::string reasonOf(DWORD error);
// Throws FileError(kind) in the words of `error`.
[[noreturn]] void fail(Kind kind, DWORD error);
// Throws FileError(kind) with `reason`.
[[noreturn]] void failWith(Kind kind, const char* reason);
// `fail` for the file `name`: a "path not found" below a regular file says "not a directory", as
// POSIX systems do.
[[noreturn]] void failFor(Kind kind, const std::wstring& name, DWORD error);

// An open file handle, closed when it goes unless it was only borrowed (standard input and
// output stay open).
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    static Handle borrowed(HANDLE handle) {
        Handle borrowed(handle);
        borrowed.m_owned = false;
        return borrowed;
    }
    Handle(Handle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)), m_owned(other.m_owned) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
            m_owned = other.m_owned;
        }
        return *this;
    }
    ~Handle() { reset(); }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    /// Closes the file and gives the error that closing reported, 0 when none.
    DWORD close() {
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !m_owned) return 0;
        return ::CloseHandle(handle) ? 0 : ::GetLastError();
    }
    void reset() { close(); }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_owned = true;
};

// ---- Names (windows_names.cpp)

// A UTF-8 name in UTF-16, and back.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

inline bool startsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

// True for the names that Win32 gives to devices in every folder: CON, PRN, AUX, NUL, COM0 to
// COM9, LPT0 to LPT9 (also with the superscript digits), CONIN$ and CONOUT$, in any case,
// whatever extension follows and with spaces before it ("nul.brs", "Com1 .txt").
bool isReservedName(const fs::path& path);

// True when the name as given holds `*` or `?`, which no Windows file name holds: it is a pattern
// that matched nothing.
bool isPattern(const fs::path& path);

// The name that the system is given for `path`: the full path, with `/` made `\` and `.` and
// `..` resolved, behind the \\?\ prefix that lifts the limit of MAX_PATH characters. Names of
// devices (\\.\pipe\...) and names already prefixed go as they are.
std::wstring systemName(const fs::path& path, Kind kind);

// The folder of a name that `systemName` gave: all before its last `\`.
std::wstring folderOf(const std::wstring& name);

// ---- Identity (windows_identity.cpp)

// Where a file is stored: equal for two names of the same file.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    DWORD links = 1;
    DWORD attributes = 0;

    bool sameFile(const FileIdentity& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// Fills `identity` for the open `file`; false when the system cannot tell.
bool identify(HANDLE file, FileIdentity& identity);

// The name of the file that `file` is open on, at the end of any symbolic links and junctions;
// `fallback` when the system cannot say.
std::wstring finalNameOf(HANDLE file, const std::wstring& fallback);

// ---- Reading and writing

// A console waits for somebody to type; a pipe for the program at its other end.
inline bool waitsForOthers(HANDLE file) {
    const DWORD type = ::GetFileType(file);
    DWORD mode = 0;
    return type == FILE_TYPE_PIPE || (type == FILE_TYPE_CHAR && ::GetConsoleMode(file, &mode));
}

// Writes every byte at the handle's position, or at `offset` when one is given; 0 or the error.
inline DWORD writeAll(HANDLE file, std::string_view bytes, const std::uint64_t* offset = nullptr) {
    std::uint64_t at = offset != nullptr ? *offset : 0;
    while (!bytes.empty()) {
        const DWORD piece =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size(), largestTransfer));
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), piece, &written,
                         offset != nullptr ? &position : nullptr)) {
            return ::GetLastError();
        }
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
        at += written;
    }
    return 0;
}

// Puts a disk file's bytes on disk; 0 or the error.
inline DWORD syncFile(HANDLE file) { return ::FlushFileBuffers(file) ? 0 : ::GetLastError(); }

// ---- Temporary files (windows_temporary_files.cpp)

struct Temporary {
    Handle file;
    std::wstring name;
};

// A new file in `folder` under a name that no file has yet, short so that it fits wherever the
// target's name fits, and ending in ".tmp", so that one left by a killed run is easy to recognise.
// False, with the system's error, when the folder takes no new file.
bool createTemporary(const std::wstring& folder, DWORD flags, Temporary& made, DWORD& error);

// A file that holds a copy of an output until it is written in place: beside the target where its
// folder takes a new file, else in the system's temporary folder; it goes when it is closed,
// whatever happens to the program.
Handle unnamedCopyFor(const std::wstring& target);

// Removes the temporary files that a killed run left in `folder`: named as ours, a file with no
// other link, and open in no program (a running save holds its own open without sharing).
void removeStaleTemporaries(const std::wstring& folder);

// ---- Interruption (windows_interruption.cpp)

// The name of a temporary file while it is there, known to the console handler.
class TemporaryName {
public:
    TemporaryName() = default;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() { clear(); }

    void set(const std::wstring& name);
    /// Forgets the name: the file has another one now, or is gone.
    void clear();
    /// Removes the file and forgets its name.
    void remove();
    bool empty() const { return m_name.empty(); }
    const wchar_t* c_str() const { return m_name.c_str(); }

private:
    std::wstring m_name;
};

// While an output is being put in place, a closing console waits until it is.
class PuttingInPlace {
public:
    PuttingInPlace();
    ~PuttingInPlace();
    PuttingInPlace(const PuttingInPlace&) = delete;
    PuttingInPlace& operator=(const PuttingInPlace&) = delete;
};

}  // namespace brisel::io
