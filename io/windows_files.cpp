// SPDX-License-Identifier: GPL-3.0-or-later
// Reading listings and writing outputs on Windows: the counterpart of posix_files.cpp, and the
// only file that calls Windows's own file functions. Names are UTF-8 in the rest of the program
// and UTF-16 here; every name goes to the system as a full path with the \\?\ prefix, so that
// paths longer than MAX_PATH work too.
#include <windows.h>
// After windows.h, whose types it uses.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "command_line.h"
#include "files.h"
#include "helper_thread.h"
#include "output_route.h"

namespace fs = std::filesystem;

namespace brisel::io {
namespace {

using Kind = FileError::Kind;

constexpr DWORD largestTransfer = DWORD{1} << 30;
constexpr std::size_t copyBlockSize = std::size_t{1} << 20;
// The attributes that a program may give a file; the others the system keeps.
constexpr DWORD settableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                     FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
const char* const changedReason = "the file changed while it was read";
const char* const lockedReason = "it is open in another program";
const char* const readOnlyReason = "it is read-only";
const char* const reservedReason = "the name is reserved for a device";
// As a FIFO is refused on POSIX systems, in the same words.
const char* const waitsReason = "Resource temporarily unavailable";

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

// The words of an error: those that the POSIX implementation gives for the same failure, so that
// a message reads the same on every system; Windows's own for the rest.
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

bool startsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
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

[[noreturn]] void failFor(Kind kind, const std::wstring& name, DWORD error) {
    fail(kind, refinedError(name, error));
}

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

bool identify(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                information.nFileIndexLow, information.nNumberOfLinks,
                information.dwFileAttributes};
    return true;
}

// A console waits for somebody to type; a pipe for the program at its other end.
bool waitsForOthers(HANDLE file) {
    const DWORD type = ::GetFileType(file);
    DWORD mode = 0;
    return type == FILE_TYPE_PIPE || (type == FILE_TYPE_CHAR && ::GetConsoleMode(file, &mode));
}

// Writes every byte at the handle's position, or at `offset` when one is given; 0 or the error.
DWORD writeAll(HANDLE file, std::string_view bytes, const std::uint64_t* offset = nullptr) {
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
DWORD syncFile(HANDLE file) { return ::FlushFileBuffers(file) ? 0 : ::GetLastError(); }

struct Temporary {
    Handle file;
    std::wstring name;
};

// A new file in `folder` under a name that no file has yet, short so that it fits wherever the
// target's name fits, and ending in ".tmp", so that one left by a killed run is easy to recognise.
// False, with the system's error, when the folder takes no new file.
bool createTemporary(const std::wstring& folder, DWORD flags, Temporary& made, DWORD& error) {
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[32];
        std::swprintf(name, 32, L"\\.brisel-%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        const std::wstring candidate = folder + name;
        const HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                          0, nullptr, CREATE_NEW, flags, nullptr);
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

// The name of the file that `file` is open on, at the end of any symbolic links and junctions;
// `fallback` when the system cannot say.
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

}  // namespace

// ------------------------------------------------------------------------------------------
// Reading

struct InputFile::State {
    Handle file;
    std::wstring name;                  // of a regular file, to see whether it was replaced
    std::optional<std::uint64_t> size;  // of a regular file when opened
    FileIdentity identity;
    std::uint64_t delivered = 0;

    // At the end of a regular file: it must have given every byte it had when opened, and its
    // name must still lead to it.
    void checkWhole() const {
        if (delivered < *size) failWith(Kind::changedWhileReading, changedReason);
        checkName();
    }

    // The name must still lead to the file that was opened.
    void checkName() const {
        const Handle named(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
        FileIdentity now;
        if (named.valid() && identify(named.get(), now) && !now.sameFile(identity)) {
            failWith(Kind::changedWhileReading, changedReason);
        }
    }
};

InputFile::InputFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;
InputFile::~InputFile() = default;

InputFile InputFile::open(const fs::path& path, Waiting waiting) {
    if (isPattern(path)) fail(Kind::cannotOpen, ERROR_FILE_NOT_FOUND);
    const std::wstring name = systemName(path, Kind::cannotOpen);
    auto state = std::make_unique<State>();
    // Shared for writing and deleting, so that the program writing the listing goes on; a change
    // is seen at the end.
    state->file = Handle(::CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!state->file.valid()) failFor(Kind::cannotOpen, name, ::GetLastError());
    if (waiting == Waiting::refuse && waitsForOthers(state->file.get())) {
        failWith(Kind::cannotOpen, waitsReason);
    }
    if (::GetFileType(state->file.get()) == FILE_TYPE_DISK) {
        if (!identify(state->file.get(), state->identity)) fail(Kind::cannotOpen, ::GetLastError());
        if ((state->identity.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failWith(Kind::cannotOpen, "Is a directory");
        }
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(state->file.get(), &size)) fail(Kind::cannotOpen, ::GetLastError());
        state->name = name;
        state->size = static_cast<std::uint64_t>(size.QuadPart);
    }
    return InputFile(std::move(state));
}

InputFile InputFile::standardInput() {
    auto state = std::make_unique<State>();
    state->file = Handle::borrowed(::GetStdHandle(STD_INPUT_HANDLE));
    return InputFile(std::move(state));
}

std::size_t InputFile::read(std::span<char> buffer) {
    if (buffer.empty()) return 0;
    // No standard input at all (a program started without one) reads as empty.
    if (!m_state->file.valid()) return 0;
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), largestTransfer));
    if (!::ReadFile(m_state->file.get(), buffer.data(), wanted, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        // The writer of a pipe has closed it, or the server of a named pipe let it go: its end.
        if (error != ERROR_BROKEN_PIPE && error != ERROR_PIPE_NOT_CONNECTED &&
            error != ERROR_HANDLE_EOF) {
            fail(Kind::cannotRead, error);
        }
        got = 0;
    }
    if (m_state->size) {
        if (got == 0) m_state->checkWhole();
        m_state->delivered += got;
    }
    return got;
}

std::optional<std::uint64_t> InputFile::size() const { return m_state->size; }

std::size_t InputFile::readAt(std::uint64_t offset, std::span<char> buffer) const {
    if (!m_state->size) fail(Kind::cannotRead, ERROR_SEEK_ON_DEVICE);
    const std::uint64_t size = *m_state->size;
    if (offset >= size) return 0;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
    std::size_t got = 0;
    while (got < wanted) {
        // A read at an offset of its own: threads reading at once do not disturb each other.
        // It moves the handle's position, which `read` uses, so a file is read one way or the
        // other, never both.
        OVERLAPPED at{};
        const std::uint64_t position = offset + got;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD count = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wanted - got, largestTransfer));
        if (!::ReadFile(m_state->file.get(), buffer.data() + got, part, &count, &at)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_HANDLE_EOF) fail(Kind::cannotRead, error);
            count = 0;
        }
        if (count == 0) failWith(Kind::changedWhileReading, changedReason);
        got += count;
    }
    return got;
}

void InputFile::checkUnchanged() const {
    if (!m_state->size) return;
    LARGE_INTEGER now{};
    if (!::GetFileSizeEx(m_state->file.get(), &now)) fail(Kind::cannotRead, ::GetLastError());
    if (static_cast<std::uint64_t>(now.QuadPart) < *m_state->size) {
        failWith(Kind::changedWhileReading, changedReason);
    }
    m_state->checkName();
}

void InputFile::rewind() {
    if (!m_state->size) fail(Kind::cannotRead, ERROR_SEEK_ON_DEVICE);
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(m_state->file.get(), start, nullptr, FILE_BEGIN)) {
        fail(Kind::cannotRead, ::GetLastError());
    }
    m_state->delivered = 0;
}

// ------------------------------------------------------------------------------------------
// Writing

struct OutputFile::State {
    Route route = Route::direct;
    Handle target;  // the target, open for writing, when it is written directly or in place
    bool targetIsRegular = false;
    Handle side;                 // the temporary file, or the unnamed copy
    std::wstring temporaryName;  // the temporary file's name while it is there
    std::wstring finalName;      // the name that the temporary file takes
    bool replacesExisting = false;
    std::uint64_t size = 0;  // bytes written so far
    bool finished = false;
    std::string brokenReason;  // why an earlier step failed; nothing more is done then

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { dropTemporary(); }

    void open(const fs::path& path, Waiting waiting, bool keepsCopy);
    void write(std::string_view bytes);
    // The steps at the end of each route (output_route.h).
    void finishDirect();
    void finishReplacement();
    void finishInPlace();
    void putInPlace(std::string_view bytes);

private:
    bool prepareReplacement(const std::wstring& name, const FILE_BASIC_INFO& old);
    void dropTemporary();
    Handle openInPlace();
    void reserveInPlace(std::uint64_t newSize);
    void endInPlace(std::uint64_t newSize);
    void copyInPlace(HANDLE copy, std::uint64_t newSize);
};

void OutputFile::State::open(const fs::path& path, Waiting waiting, bool keepsCopy) {
    // Written as a table, CON would print it and NUL swallow it: a name that the user cannot have
    // meant as a file is refused, as POSIX systems refuse a FIFO.
    if (isReservedName(path)) failWith(Kind::cannotCreate, reservedReason);
    const std::wstring name = systemName(path, Kind::cannotCreate);
    // A device (\\.\pipe\...) is opened as it is: asking for its attributes may connect to it.
    const bool device = startsWith(name, L"\\\\.\\");
    const DWORD attributes = device ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(name.c_str());
    if (!device && attributes == INVALID_FILE_ATTRIBUTES &&
        ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        // Created as any new file in the folder is, with the folder's default access rules.
        Temporary temporary;
        DWORD made = 0;
        if (!createTemporary(folderOf(name), FILE_ATTRIBUTE_NORMAL, temporary, made)) {
            failFor(Kind::cannotCreate, name, made);
        }
        side = std::move(temporary.file);
        temporaryName = temporary.name;
        finalName = name;
        route = Route::replace;
        return;
    }
    // A device may have no attributes to give; opening it tells the rest.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failWith(Kind::cannotCreate, "Is a directory");
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            failWith(Kind::cannotCreate, readOnlyReason);
        }
    }
    // Opening it for writing proves that this user may write it, and finds a program that holds
    // it open without letting others write (Excel its open workbooks), before anything is done.
    target = Handle(::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target.valid()) failFor(Kind::cannotCreate, name, ::GetLastError());
    if (waiting == Waiting::refuse && waitsForOthers(target.get())) {
        failWith(Kind::cannotCreate, waitsReason);
    }
    targetIsRegular = ::GetFileType(target.get()) == FILE_TYPE_DISK;
    if (!targetIsRegular) {
        route = Route::direct;
        return;
    }
    FileIdentity identity;
    FILE_BASIC_INFO old{};
    if (!identify(target.get(), identity) ||
        !::GetFileInformationByHandleEx(target.get(), FileBasicInfo, &old, sizeof old)) {
        fail(Kind::cannotCreate, ::GetLastError());
    }
    // The file itself, also when `path` is a symbolic link to it, so that the link stays.
    const std::wstring fileName = finalNameOf(target.get(), name);
    if (identity.links == 1 && prepareReplacement(fileName, old)) {
        // Closed, so that ReplaceFileW may take the name; a program that opens it meanwhile
        // is reported then.
        target.reset();
        route = Route::replace;
        return;
    }
    route = Route::inPlace;
    if (keepsCopy) side = unnamedCopyFor(fileName);
}

// A temporary file beside the target that already has the old file's attributes and creation
// time, which ReplaceFileW carries over only where the file system keeps them (not under Wine);
// false, with nothing left behind, when the folder takes no new file or the file takes them not.
bool OutputFile::State::prepareReplacement(const std::wstring& name, const FILE_BASIC_INFO& old) {
    Temporary temporary;
    DWORD error = 0;
    if (!createTemporary(folderOf(name), FILE_ATTRIBUTE_NORMAL, temporary, error)) return false;
    side = std::move(temporary.file);
    temporaryName = temporary.name;
    finalName = name;
    replacesExisting = true;
    FILE_BASIC_INFO identity{};
    identity.CreationTime = old.CreationTime;
    identity.FileAttributes = old.FileAttributes & settableAttributes;
    if (identity.FileAttributes == 0) identity.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (::SetFileInformationByHandle(side.get(), FileBasicInfo, &identity, sizeof identity)) {
        return true;
    }
    dropTemporary();
    return false;
}

void OutputFile::State::dropTemporary() {
    if (temporaryName.empty()) return;
    side.reset();
    ::DeleteFileW(temporaryName.c_str());
    temporaryName.clear();
}

void OutputFile::State::write(std::string_view bytes) {
    if (bytes.empty()) return;
    const HANDLE file = route == Route::direct ? target.get() : side.get();
    if (const DWORD error = writeAll(file, bytes)) fail(Kind::cannotWrite, error);
    size += bytes.size();
}

void OutputFile::State::finishInPlace() {
    copyInPlace(side.get(), size);
    side.reset();
}

void OutputFile::State::finishDirect() {
    // Pipes and consoles have nothing to put on disk; flushing a pipe would wait for its reader.
    if (targetIsRegular) {
        if (const DWORD error = syncFile(target.get())) fail(Kind::cannotWrite, error);
    }
    if (const DWORD error = target.close()) fail(Kind::cannotWrite, error);
}

void OutputFile::State::finishReplacement() {
    if (const DWORD error = syncFile(side.get())) fail(Kind::cannotWrite, error);
    if (const DWORD error = side.close()) fail(Kind::cannotWrite, error);
    if (!replacesExisting) {
        if (!::MoveFileExW(temporaryName.c_str(), finalName.c_str(), MOVEFILE_WRITE_THROUGH)) {
            fail(Kind::cannotWrite, ::GetLastError());
        }
        temporaryName.clear();
        return;
    }
    // A program that opened the old file meanwhile and lets nobody write or delete it is found
    // before ReplaceFileW, whose failure may leave a file of its own behind (Wine's does).
    Handle check(::CreateFileW(finalName.c_str(), GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!check.valid() &&
        (::GetLastError() == ERROR_SHARING_VIOLATION || ::GetLastError() == ERROR_LOCK_VIOLATION)) {
        failWith(Kind::cannotWrite, lockedReason);
    }
    check.reset();
    if (::ReplaceFileW(finalName.c_str(), temporaryName.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        temporaryName.clear();
        return;
    }
    const DWORD refused = ::GetLastError();
    switch (refused) {
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            // The old file is whole: the other program keeps it.
            fail(Kind::cannotWrite, refused);
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
            // The old file is gone already; the new one takes its name.
            if (!::MoveFileExW(temporaryName.c_str(), finalName.c_str(), MOVEFILE_WRITE_THROUGH)) {
                fail(Kind::cannotWrite, ::GetLastError());
            }
            temporaryName.clear();
            return;
        default:
            break;
    }
    // The old file cannot be replaced but may be written (the folder refuses deleting, or the
    // file system does not replace): it is written in place, from the temporary file.
    target = openInPlace();
    const Handle copy(::CreateFileW(temporaryName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!copy.valid()) fail(Kind::cannotWrite, refused);
    temporaryName.clear();
    copyInPlace(copy.get(), size);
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
}

void OutputFile::State::putInPlace(std::string_view bytes) {
    reserveInPlace(bytes.size());
    const std::uint64_t start = 0;
    if (const DWORD error = writeAll(target.get(), bytes, &start)) fail(Kind::cannotWrite, error);
    endInPlace(bytes.size());
}

void OutputFile::State::copyInPlace(HANDLE copy, std::uint64_t newSize) {
    reserveInPlace(newSize);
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

OutputFile::OutputFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

OutputFile OutputFile::create(const fs::path& path, Waiting waiting) {
    auto state = std::make_unique<State>();
    state->open(path, waiting, true);
    return OutputFile(std::move(state));
}

OutputFile OutputFile::standardOutput() {
    auto state = std::make_unique<State>();
    state->target = Handle::borrowed(::GetStdHandle(STD_OUTPUT_HANDLE));
    return OutputFile(std::move(state));
}

void OutputFile::write(std::string_view bytes) {
    stepOrBreak(*m_state, [&] { m_state->write(bytes); });
}

void OutputFile::finish() {
    if (m_state->finished) return;
    stepOrBreak(*m_state, [&] { finishAlongRoute(*m_state); });
}

void saveFile(const fs::path& path, std::string_view bytes, Waiting waiting) {
    OutputFile::State state;
    state.open(path, waiting, false);
    finishWholeAlongRoute(state, bytes);
}

// ------------------------------------------------------------------------------------------
// The command line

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

// ---- helper threads

HelperThread::HelperThread(std::size_t stackSize, std::function<void()> work)
    : m_work(std::make_unique<Work>(Work{std::move(work), nullptr})) {
    // The size is what the stack reserves, not what it commits at once; the C runtime's start
    // gives the thread what the runtime keeps for each thread.
    m_handle = ::_beginthreadex(
        nullptr, static_cast<unsigned>(stackSize),
        [](void* work) -> unsigned {
            static_cast<Work*>(work)->run();
            return 0;
        },
        m_work.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (m_handle == 0)
        throw std::system_error(errno, std::generic_category(), "cannot start a thread");
}

void HelperThread::waitForEnd() noexcept {
    if (m_handle == 0) return;
    const auto thread = reinterpret_cast<HANDLE>(m_handle);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    m_handle = 0;
}

}  // namespace brisel::io
