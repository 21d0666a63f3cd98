// SPDX-License-Identifier: GPL-3.0-or-later
// Reading on POSIX systems: a listing read block by block, or at offsets by several threads,
// with the checks that it did not shrink or get replaced meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "files.h"
#include "posix_system.h"

namespace brisel::io {

struct InputFile::State {
    Descriptor file;
    fs::path path;                      // of a regular file, to see whether it was replaced
    std::optional<std::uint64_t> size;  // of a regular file when opened
    dev_t device{};
    ino_t inode{};
    std::uint64_t delivered = 0;

    // At the end of a regular file: it must have given every byte it had when opened, and its
    // name must still lead to it.
    void checkWhole() const {
        if (delivered < *size) throw FileError(Kind::changedWhileReading, changedReason);
        checkName();
    }
    void checkName() const {
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 &&
            (named.st_dev != device || named.st_ino != inode)) {
            throw FileError(Kind::changedWhileReading, changedReason);
        }
    }
};

InputFile::InputFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;
InputFile::~InputFile() = default;

InputFile InputFile::open(const fs::path& path, Waiting waiting) {
    auto state = std::make_unique<State>();
    // Not waiting, a FIFO opens at once even with no program at its other end.
    const int flags = O_RDONLY | (waiting == Waiting::refuse ? O_NONBLOCK : 0);
    state->file = Descriptor(openFile(path, flags));
    if (!state->file.valid()) fail(Kind::cannotOpen, errno);
    struct stat status {};
    if (::fstat(state->file.get(), &status) != 0) fail(Kind::cannotOpen, errno);
    if (S_ISDIR(status.st_mode)) fail(Kind::cannotOpen, EISDIR);
    if (waiting == Waiting::refuse && waitsForOthers(status.st_mode)) {
        fail(Kind::cannotOpen, EWOULDBLOCK);
    }
    if (S_ISREG(status.st_mode)) {
        state->path = path;
        state->size = static_cast<std::uint64_t>(status.st_size);
        state->device = status.st_dev;
        state->inode = status.st_ino;
    }
    return InputFile(std::move(state));
}

InputFile InputFile::standardInput() {
    auto state = std::make_unique<State>();
    state->file = Descriptor::borrowed(STDIN_FILENO);
    return InputFile(std::move(state));
}

std::size_t InputFile::read(std::span<char> buffer) {
    if (buffer.empty()) return 0;
    ssize_t got;
    do {
        got = ::read(m_state->file.get(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    // Not waiting, a device that has nothing to give yet (a terminal) says so: it is refused as
    // a FIFO is.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) fail(Kind::cannotOpen, errno);
    if (got < 0) fail(Kind::cannotRead, errno);
    if (m_state->size) {
        if (got == 0) m_state->checkWhole();
        m_state->delivered += static_cast<std::uint64_t>(got);
    }
    return static_cast<std::size_t>(got);
}

std::optional<std::uint64_t> InputFile::size() const { return m_state->size; }

std::size_t InputFile::readAt(std::uint64_t offset, std::span<char> buffer) const {
    if (!m_state->size) fail(Kind::cannotRead, ESPIPE);
    const std::uint64_t size = *m_state->size;
    if (offset >= size) return 0;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t count = ::pread(m_state->file.get(), buffer.data() + got, wanted - got,
                                      static_cast<off_t>(offset + got));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail(Kind::cannotRead, errno);
        if (count == 0) throw FileError(Kind::changedWhileReading, changedReason);
        got += static_cast<std::size_t>(count);
    }
    return got;
}

void InputFile::checkUnchanged() const {
    if (!m_state->size) return;
    struct stat status {};
    if (::fstat(m_state->file.get(), &status) != 0) fail(Kind::cannotRead, errno);
    if (static_cast<std::uint64_t>(status.st_size) < *m_state->size) {
        throw FileError(Kind::changedWhileReading, changedReason);
    }
    m_state->checkName();
}

void InputFile::rewind() {
    if (!m_state->size) fail(Kind::cannotRead, ESPIPE);
    if (::lseek(m_state->file.get(), 0, SEEK_SET) != 0) fail(Kind::cannotRead, errno);
    m_state->delivered = 0;
}

}  // namespace brisel::io
