// SPDX-License-Identifier: GPL-3.0-or-later
// A file rewritten in place on POSIX systems, where a rename would split its hard links or is
// refused: its old content kept beside it as NAME~ first, the new size reserved, then the new
// bytes written over the old ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files.h"
#include "posix_save.h"
#include "posix_system.h"

namespace brisel::io {
namespace {

constexpr std::size_t copyBlockSize = std::size_t{1} << 20;

int writeAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return 0;
}

}  // namespace

// A file without a name that holds an output until it is written in place: beside the target
// where its folder takes a new file, else in the system's temporary folder.
void OutputFile::State::makeUnnamedCopy() {
    int error = 0;
    bool made = side.create(folder, 0600, error);
    if (!made) {
        std::error_code ec;
        const fs::path systemFolder = fs::temp_directory_path(ec);
        if (!ec) {
            try {
                made = side.create(openFolder(systemFolder, Kind::cannotCreate), 0600, error);
            } catch (const FileError&) {
            }
        }
    }
    if (!made) fail(Kind::cannotCreate, error);
    // Nothing of it may stay, whatever happens to the program.
    side.removeName();
}

// Copies the old content beside the file as NAME~ and puts the copy on disk before the file is
// rewritten, so that whatever stops the program half way, the old content stands whole there.
void OutputFile::State::keepOldContent() {
    if (!source.valid()) {
        source = Descriptor(::openat(folder.fd.get(), finalName.c_str(),
                                     O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!source.valid()) fail(Kind::cannotCreate, errno);
    }
    struct stat old {};
    if (::fstat(source.get(), &old) != 0) fail(Kind::cannotWrite, errno);
    TemporaryFile copy;
    int error = 0;
    if (!copy.create(folder, 0600, error)) fail(Kind::cannotCreate, error);
    std::vector<char> block(copyBlockSize);
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(source.get(), block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(Kind::cannotWrite, errno);
        if (got == 0) break;
        if (const int failed =
                writeAll(copy.get(), std::string_view(block.data(), static_cast<size_t>(got)))) {
            fail(Kind::cannotWrite, failed);
        }
        offset += got;
    }
    // As readable as the file itself.
    ::fchmod(copy.get(), old.st_mode & 0666);
    if (const int failed = syncFile(copy.get())) fail(Kind::cannotWrite, failed);
    // An older copy goes first, so that an unnamed copy is linked in under its name at once,
    // with no temporary name in between; the file itself is still whole meanwhile.
    const std::string name = finalName + "~";
    ::unlinkat(folder.fd.get(), name.c_str(), 0);
    if (const int failed = copy.giveName(name, false)) fail(Kind::cannotCreate, failed);
    keptName = name;
    if (const int failed = copy.close()) fail(Kind::cannotWrite, failed);
    if (const int failed = syncFolder(folder)) fail(Kind::cannotWrite, failed);
}

void OutputFile::State::removeKeptCopy() {
    if (keptName.empty()) return;
    ::unlinkat(folder.fd.get(), keptName.c_str(), 0);
    keptName.clear();
}

void OutputFile::State::finishInPlace() {
    copyInPlace(side.get(), size);
    side.reset();
}

// Reserves the space of the new content before any old byte is touched, so that a full disk
// is reported while the old file is whole.
void OutputFile::State::reserveInPlace(std::uint64_t newSize) {
    if (newSize == 0) return;
    struct stat before {};
    if (::fstat(target.get(), &before) != 0) fail(Kind::cannotWrite, errno);
    const int error = ::posix_fallocate(target.get(), 0, static_cast<off_t>(newSize));
    if (error == 0) return;
    // A file system that cannot reserve space cannot say beforehand that it is full: the file
    // is written without the reservation.
    if (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENODEV ||
        error == ESPIPE || error == EBADF) {
        return;
    }
    // A reservation that failed half way may have lengthened the file; it gets its length back.
    struct stat after {};
    if (::fstat(target.get(), &after) == 0 && after.st_size > before.st_size) {
        if (::ftruncate(target.get(), before.st_size) != 0) fail(Kind::cannotWrite, errno);
    }
    fail(Kind::cannotWrite, error);
}

void OutputFile::State::writeInPlaceAt(std::string_view bytes, std::uint64_t offset) {
    if (const int error = writeAllAt(target.get(), bytes, static_cast<off_t>(offset))) {
        fail(Kind::cannotWrite, error);
    }
}

void OutputFile::State::endInPlace(std::uint64_t newSize) {
    if (::ftruncate(target.get(), static_cast<off_t>(newSize)) != 0) {
        fail(Kind::cannotWrite, errno);
    }
    if (const int error = syncFile(target.get())) fail(Kind::cannotWrite, error);
    if (const int error = target.close()) fail(Kind::cannotWrite, error);
    // The new content is on disk: the copy of the old one has done its work.
    removeKeptCopy();
}

void OutputFile::State::putInPlace(std::string_view bytes) {
    const PuttingInPlace putting;
    keepOldContent();
    reserveInPlace(bytes.size());
    targetTouched = true;
    writeInPlaceAt(bytes, 0);
    endInPlace(bytes.size());
}

void OutputFile::State::copyInPlace(int copy, std::uint64_t newSize) {
    const PuttingInPlace putting;
    keepOldContent();
    reserveInPlace(newSize);
    targetTouched = true;
    std::vector<char> block(copyBlockSize);
    std::uint64_t offset = 0;
    while (offset < newSize) {
        const ssize_t got = ::pread(copy, block.data(), block.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(Kind::cannotWrite, errno);
        if (got == 0) fail(Kind::cannotWrite, EIO);
        writeInPlaceAt(std::string_view(block.data(), static_cast<std::size_t>(got)), offset);
        offset += static_cast<std::uint64_t>(got);
    }
    endInPlace(newSize);
}

}  // namespace brisel::io
