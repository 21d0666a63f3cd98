// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save on POSIX systems: where an output goes and by which route, the replacement that
// takes the old file's identity and then its place by a rename, and OutputFile's members.
#include "posix_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "files.h"
#include "output_route.h"
#include "posix_system.h"

namespace brisel::io {
namespace {

// Bytes written to a file that is put in place at the end, after which they start on their way
// to the disk.
constexpr std::uint64_t writeBackStep = std::uint64_t{4} << 20;
// The room asked for in a pipe that an output is written to: the most that any user may ask for
// by default.
constexpr std::size_t pipeSize = std::size_t{1} << 20;

// Asks the system to start putting the bytes of the file from `from` to `to` on disk now, so that
// the final synchronisation waits only for the last of them. Nothing where it cannot.
void startWritingBack(int fd, std::uint64_t from, std::uint64_t to) {
#if defined(__linux__)
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)from, (void)to;
#endif
}

// Lets a pipe hold more of what is written before its reader takes it, so that writer and
// reader wait for each other less often. Nothing where it cannot.
void widenPipe(int fd) {
#if defined(__linux__)
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(pipeSize));
    }
#else
    (void)fd;
#endif
}

}  // namespace

void OutputFile::State::open(const fs::path& path, Waiting waiting, bool keepsCopy) {
    const int nonBlocking = waiting == Waiting::refuse ? O_NONBLOCK : 0;
    const Resolved resolved = resolve(path);
    if (resolved.openDescriptor) {
        openTarget(resolved.path, O_WRONLY | O_APPEND | nonBlocking, waiting);
        route = Route::direct;
        return;
    }
    if (!resolved.exists) {
        enterFolder(resolved.path);
        // Created as any new file is, so that the user's umask and the folder's default access
        // rules decide its mode; nobody else can have a copy of its content to protect.
        int error = 0;
        if (!side.create(folder, 0666, error)) fail(Kind::cannotCreate, error);
        route = Route::replace;
        return;
    }
    struct stat named {};
    if (::stat(resolved.path.c_str(), &named) != 0) fail(Kind::cannotCreate, errno);
    if (S_ISDIR(named.st_mode)) fail(Kind::cannotCreate, EISDIR);
    if (waiting == Waiting::refuse && waitsForOthers(named.st_mode)) {
        fail(Kind::cannotCreate, EWOULDBLOCK);
    }
    // Checked here rather than left to the system, which lets an administrator write anyway.
    if (S_ISREG(named.st_mode) && (named.st_mode & 0222) == 0) fail(Kind::cannotCreate, EACCES);
    // Opened through the name as given, so that the system's own rules for following links
    // apply; opening it proves that this user may write it, which a rename would not.
    openTarget(path, O_WRONLY | nonBlocking, waiting);
    if (!targetIsRegular) {
        route = Route::direct;
        return;
    }
    struct stat opened {};
    if (::fstat(target.get(), &opened) != 0) fail(Kind::cannotCreate, errno);
    if ((opened.st_mode & 0222) == 0) fail(Kind::cannotCreate, EACCES);
    enterFolder(resolved.path);
    // A rename would split hard links from the file, or replace another file than the one
    // opened; such a file is written in place.
    const bool sameFile = named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    replacesExisting = true;
    if (sameFile && opened.st_nlink == 1 && prepareReplacement(opened)) {
        route = Route::replace;
        return;
    }
    route = Route::inPlace;
    // Its old content is copied aside before it is rewritten, so it must be readable.
    source = Descriptor(openFile(path, O_RDONLY | nonBlocking));
    if (!source.valid()) fail(Kind::cannotCreate, errno);
    if (keepsCopy) makeUnnamedCopy();
}

void OutputFile::State::openTarget(const fs::path& path, int flags, Waiting waiting) {
    target = Descriptor(openFile(path, flags));
    if (!target.valid()) fail(Kind::cannotCreate, errno);
    struct stat status {};
    if (::fstat(target.get(), &status) != 0) fail(Kind::cannotCreate, errno);
    if (waiting == Waiting::refuse && waitsForOthers(status.st_mode)) {
        fail(Kind::cannotCreate, EWOULDBLOCK);
    }
    targetIsRegular = S_ISREG(status.st_mode);
    widenPipe(target.get());
}

// Holds the target's folder open, and clears it of what killed saves left there.
void OutputFile::State::enterFolder(const fs::path& file) {
    folder = openFolder(folderOf(file), Kind::cannotCreate);
    finalName = file.filename().string();
    if (finalName.empty() || finalName == "." || finalName == "..") {
        fail(Kind::cannotCreate, EISDIR);
    }
    removeStaleTemporaries(folder);
}

// A temporary file beside the target that already has the target's identity; false, with
// nothing left behind, when the folder takes no new file or the identity cannot be given.
bool OutputFile::State::prepareReplacement(const struct stat& old) {
    int error = 0;
    // Made readable by its owner only until it has the old file's mode.
    if (!side.create(folder, 0600, error)) return false;
    if (takeIdentity(side.get(), old)) return true;
    side.reset();
    return false;
}

void OutputFile::State::write(std::string_view bytes) {
    if (bytes.empty()) return;
    const int fd = route == Route::direct ? target.get() : side.get();
    if (const int error = writeAll(fd, bytes)) {
        // Not waiting, a device that takes nothing more yet is refused as a FIFO is.
        const bool wouldWait = error == EAGAIN || error == EWOULDBLOCK;
        fail(wouldWait ? Kind::cannotCreate : Kind::cannotWrite, error);
    }
    size += bytes.size();
    if (route == Route::replace && size - writtenBack >= writeBackStep) {
        startWritingBack(side.get(), writtenBack, size);
        writtenBack = size;
    }
}

void OutputFile::State::finishDirect() {
    if (targetIsRegular) {
        if (const int error = syncFile(target.get())) fail(Kind::cannotWrite, error);
    }
    if (const int error = target.close()) fail(Kind::cannotWrite, error);
}

void OutputFile::State::finishReplacement() {
    if (const int error = syncFile(side.get())) fail(Kind::cannotWrite, error);
    const PuttingInPlace putting;
    // A folder moved or removed meanwhile is no longer where the output was asked for.
    if (!folderStillThere(folder)) fail(Kind::cannotWrite, ENOENT);
    if (const int refused = side.giveName(finalName, replacesExisting)) {
        // A new file has no old one to write in place of.
        if (!target.valid()) fail(Kind::cannotWrite, refused);
        // The folder refuses the exchange (a sticky folder, for one): the old file is written
        // in place, from the temporary file.
        side.removeName();
        copyInPlace(side.get(), size);
        side.reset();
        return;
    }
    if (const int error = side.close()) fail(Kind::cannotWrite, error);
    if (const int error = syncFolder(folder)) fail(Kind::cannotWrite, error);
    target.reset();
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
    state->target = Descriptor::borrowed(STDOUT_FILENO);
    widenPipe(STDOUT_FILENO);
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

}  // namespace brisel::io
