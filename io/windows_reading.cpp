// SPDX-License-Identifier: GPL-3.0-or-later
// Reading on Windows: a listing read block by block, or at offsets by several threads, shared
// with the program that writes it, with the checks that it did not shrink or get replaced
// meanwhile.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "files.h"
#include "windows_system.h"

namespace brisel::io {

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

}  // namespace brisel::io
