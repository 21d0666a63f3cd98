// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <string_view>

#include "files.h"
#include "scratch_file.h"

namespace fs = std::filesystem;

namespace brisel::io {
namespace {

// Reserves an empty file under a fresh name in a folder, gives out that name, and reads the file
// back at any offset. The constructor sweeps away leftovers of ended programs, creates the file
// and closes it again, so whoever fills it opens it by name. The first read opens a handle that is
// kept for later reads and takes the file with it when it closes. Failures to create or read are
// thrown as FileError.
constexpr std::wstring_view namePrefix = L"brisel-scratch-";

std::string reasonOf(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return "No such file or directory";
    }
    wchar_t* text = nullptr;
    ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    fs::path words(text ? std::wstring(text) : L"error " + std::to_wstring(error));
    if (text) ::LocalFree(text);
    std::string reason = words.string();
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

bool isRunning(DWORD pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // A refusal proves that the process exists, so its file is kept; other failures count as gone.
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // An ended process can still be opened while somebody holds a handle to it, so its exit code
    // decides.
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

// Removes the scratch files of `folder` whose program is gone: their names hold its process id.
void removeStaleFiles(const fs::path& folder) {
    std::error_code error;
    // A folder that cannot be listed ends the sweep without an error.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::wstring name = entry->path().filename().wstring();
        if (!name.starts_with(namePrefix)) continue;
        // Parsing stops at the second hyphen: "brisel-scratch-4711-99" gives 4711, and a name
        // without digits there gives 0, which is skipped.
        const unsigned long pid = std::wcstoul(name.c_str() + namePrefix.size(), nullptr, 10);
        // Files with this process's own id may belong to another live ScratchFile.
        if (pid == 0 || pid == ::GetCurrentProcessId() || isRunning(pid)) continue;
        ::DeleteFileW(entry->path().c_str());
    }
}

}  // namespace

struct ScratchFile::State {
    fs::path path;
    std::string name;
    // Opened for reading once the library has closed the file; it goes when this handle closes.
    HANDLE reading = INVALID_HANDLE_VALUE;
};

ScratchFile::ScratchFile(const fs::path& folder) : m_state(std::make_unique<State>()) {
    removeStaleFiles(folder);
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path path =
            folder / (std::wstring(namePrefix) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(entropy()));
        // CREATE_NEW fails on a name already taken, so no existing file is overwritten; only that
        // error is worth another random number.
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            // Taken before the move below empties `path`.
            m_state->name = path.string();
            m_state->path = std::move(path);
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS)
            throw FileError(FileError::Kind::cannotCreate, reasonOf(error));
    }
    throw FileError(FileError::Kind::cannotCreate, reasonOf(ERROR_FILE_EXISTS));
}

ScratchFile::~ScratchFile() {
    // Closing the reading handle already removes the file; the deletion by name serves a file that
    // was never read.
    if (m_state->reading != INVALID_HANDLE_VALUE) ::CloseHandle(m_state->reading);
    ::DeleteFileW(m_state->path.c_str());
}

const std::string& ScratchFile::name() const { return m_state->name; }

// Returns fewer bytes than `buffer` holds only at the end of the file. Writers must have closed
// the file before the first call, since the handle opened here does not share writing.
std::size_t ScratchFile::readAt(std::uint64_t offset, std::span<char> buffer) {
    State& state = *m_state;
    if (state.reading == INVALID_HANDLE_VALUE) {
        // Removed when this handle closes, also when the program is killed.
        state.reading = ::CreateFileW(state.path.c_str(), GENERIC_READ | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (state.reading == INVALID_HANDLE_VALUE) {
            throw FileError(FileError::Kind::cannotRead, reasonOf(::GetLastError()));
        }
    }
    std::size_t done = 0;
    while (done < buffer.size()) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + done;
        // The 64-bit position goes in two halves: 5 GiB is OffsetHigh 1 and Offset 0x40000000.
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        if (!::ReadFile(state.reading, buffer.data() + done, want, &got, &at)) {
            const DWORD error = ::GetLastError();
            // A read that starts at or past the end fails with this error when it is given a
            // position.
            if (error == ERROR_HANDLE_EOF) break;
            throw FileError(FileError::Kind::cannotRead, reasonOf(error));
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace brisel::io
