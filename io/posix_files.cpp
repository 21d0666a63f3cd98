// SPDX-License-Identifier: GPL-3.0-or-later
// Reading listings and writing outputs on POSIX systems. Every call of the file module into the
// operating system is in this file, so that another system's implementation can sit beside it.
#include <dlfcn.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "command_line.h"
#include "files.h"
#include "helper_thread.h"
#include "output_route.h"
#include "shared_library.h"

namespace fs = std::filesystem;

namespace brisel::io {
namespace {

using Kind = FileError::Kind;

constexpr int maxLinks = 40;
constexpr std::size_t copyBlockSize = std::size_t{1} << 20;
// Bytes written to a file that is put in place at the end, after which they start on their way
// to the disk.
constexpr std::uint64_t writeBackStep = std::uint64_t{4} << 20;
// The room asked for in a pipe that an output is written to: the most that any user may ask for
// by default.
constexpr std::size_t pipeSize = std::size_t{1} << 20;
const char* const changedReason = "the file changed while it was read";

[[noreturn]] void fail(Kind kind, int error) {
    throw FileError(kind, std::generic_category().message(error != 0 ? error : EIO));
}

// A FIFO or a socket waits for another program: opening or using it may block for ever.
bool waitsForOthers(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

// An open file descriptor, closed when it goes unless it was only borrowed (standard input and
// output stay open).
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    static Descriptor borrowed(int fd) {
        Descriptor descriptor(fd);
        descriptor.m_owned = false;
        return descriptor;
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_owned(other.m_owned) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
            m_owned = other.m_owned;
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    /// Closes the file and gives the error that closing reported, 0 when none: some file
    /// systems report a failed write only then.
    int close() {
        const int fd = std::exchange(m_fd, -1);
        if (fd < 0 || !m_owned) return 0;
        return ::close(fd) == 0 ? 0 : errno;
    }
    /// Closes the file, whatever that reports.
    void reset() { close(); }

private:
    int m_fd = -1;
    bool m_owned = true;
};

int openFile(const fs::path& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes every byte or gives the error: a short write (a full disk, a size limit) is one.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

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

// Puts the file's bytes on disk; 0 or the error. A file that cannot be synchronised (a device,
// a pipe, a folder on some file systems) has nothing to put there.
int syncFile(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP) return 0;
    return errno;
}

// Puts a folder's new entry on disk. A folder that cannot be opened for reading cannot be
// synchronised by this program at all, which is no failure of the save.
int syncFolder(const fs::path& folder) {
    const Descriptor opened(openFile(folder, O_RDONLY | O_DIRECTORY));
    return opened.valid() ? syncFile(opened.get()) : 0;
}

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// True for names of a file that is already open, such as /dev/stdout or /proc/self/fd/1: they
// may lead to a regular file, but one that the shell set up (emptied, or opened for appending
// after what it already holds), so it must be written, not replaced.
bool namesOpenDescriptor(const fs::path& path) {
    std::error_code ec;
    const std::string name = fs::absolute(path, ec).lexically_normal().generic_string();
    return name == "/dev/stdout" || name == "/dev/stderr" || name.starts_with("/dev/fd/") ||
           (name.starts_with("/proc/") && name.find("/fd/") != std::string::npos);
}

struct Resolved {
    fs::path path;
    bool openDescriptor = false;
    bool exists = false;
};

// Where an output for `path` goes: the name at the end of its symbolic links, so that a link
// stays a link, also when the file it names is not there yet; or the first name of an open file
// on the way.
Resolved resolve(const fs::path& path) {
    fs::path current = path;
    for (int link = 0; link <= maxLinks; ++link) {
        if (namesOpenDescriptor(current)) return {current, true, true};
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT) return {current, false, false};
            fail(Kind::cannotCreate, errno);
        }
        if (!S_ISLNK(status.st_mode)) return {current, false, true};
        std::vector<char> target(256);
        for (;;) {
            const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
            if (length < 0) fail(Kind::cannotCreate, errno);
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(2 * target.size());
        }
        const fs::path next(std::string(target.begin(), target.end()));
        current = next.is_absolute() ? next : folderOf(current) / next;
    }
    fail(Kind::cannotCreate, ELOOP);
}

struct Temporary {
    Descriptor file;
    fs::path name;
};

// A new file in `folder` under a name that no file has yet: hidden, short, so that it fits
// wherever the target's name fits, and ending in ".tmp", so that one left by a killed run is
// easy to recognise. False, with the system's error, when the folder takes no new file.
bool createTemporary(const fs::path& folder, mode_t mode, Temporary& made, int& error) {
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".brisel-%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        const fs::path candidate = folder / name;
        const int fd = openFile(candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (fd >= 0) {
            made = {Descriptor(fd), candidate};
            return true;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

// A file without a name that holds a copy of an output until it is written in place: beside the
// target where its folder takes a new file, else in the system's temporary folder. Its name is
// removed at once, so nothing is left of it whatever happens to the program.
Descriptor unnamedCopyFor(const fs::path& target) {
    Temporary copy;
    int error = 0;
    bool made = createTemporary(folderOf(target), 0600, copy, error);
    if (!made) {
        std::error_code ec;
        const fs::path systemFolder = fs::temp_directory_path(ec);
        if (!ec) made = createTemporary(systemFolder, 0600, copy, error);
    }
    if (!made) fail(Kind::cannotCreate, error);
    ::unlink(copy.name.c_str());
    return std::move(copy.file);
}

// Gives a new file the owner, group and mode of the one it replaces, and checks that it took
// them all: a file system may ignore a change (FAT) or refuse it (a user who may not give a
// file away).
bool takeIdentity(int fd, const struct stat& old) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    // After the owner, which clears the set-user-ID and set-group-ID bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
    if (::fstat(fd, &made) != 0) return false;
    return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
           (made.st_mode & 07777) == (old.st_mode & 07777);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Reading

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

// ------------------------------------------------------------------------------------------
// Writing

struct OutputFile::State {
    Route route = Route::direct;
    Descriptor target;  // the target, open for writing; none for a new file
    bool targetIsRegular = false;
    Descriptor side;                // the temporary file, or the unnamed copy
    fs::path temporaryName;         // the temporary file's name while it is there
    fs::path finalName;             // the name that the temporary file takes
    std::uint64_t size = 0;         // bytes written so far
    std::uint64_t writtenBack = 0;  // bytes of a replacement already on their way to the disk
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
    void openTarget(const fs::path& path, int flags, Waiting waiting);
    bool prepareReplacement(const fs::path& name, const struct stat& old);
    void dropTemporary();
    void reserveInPlace(std::uint64_t newSize);
    void writeInPlaceAt(std::string_view bytes, std::uint64_t offset);
    void endInPlace(std::uint64_t newSize);
    void copyInPlace(int copy, std::uint64_t newSize);
};

void OutputFile::State::open(const fs::path& path, Waiting waiting, bool keepsCopy) {
    const int nonBlocking = waiting == Waiting::refuse ? O_NONBLOCK : 0;
    const Resolved resolved = resolve(path);
    if (resolved.openDescriptor) {
        openTarget(resolved.path, O_WRONLY | O_APPEND | nonBlocking, waiting);
        route = Route::direct;
        return;
    }
    if (!resolved.exists) {
        // Created as any new file is, so that the user's umask and the folder's default access
        // rules decide its mode; nobody else can have a copy of its content to protect.
        Temporary temporary;
        int error = 0;
        if (!createTemporary(folderOf(resolved.path), 0666, temporary, error)) {
            fail(Kind::cannotCreate, error);
        }
        side = std::move(temporary.file);
        temporaryName = temporary.name;
        finalName = resolved.path;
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
    // A rename would split hard links from the file, or replace another file than the one
    // opened; such a file is written in place.
    const bool sameFile = named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    if (sameFile && opened.st_nlink == 1 && prepareReplacement(resolved.path, opened)) {
        route = Route::replace;
        return;
    }
    route = Route::inPlace;
    if (keepsCopy) side = unnamedCopyFor(resolved.path);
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

// A temporary file beside the target that already has the target's identity; false, with
// nothing left behind, when the folder takes no new file or the identity cannot be given.
bool OutputFile::State::prepareReplacement(const fs::path& name, const struct stat& old) {
    Temporary temporary;
    int error = 0;
    // Made readable by its owner only until it has the old file's mode.
    if (!createTemporary(folderOf(name), 0600, temporary, error)) return false;
    side = std::move(temporary.file);
    temporaryName = temporary.name;
    finalName = name;
    if (takeIdentity(side.get(), old)) return true;
    dropTemporary();
    side.reset();
    return false;
}

void OutputFile::State::dropTemporary() {
    if (temporaryName.empty()) return;
    ::unlink(temporaryName.c_str());
    temporaryName.clear();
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

void OutputFile::State::finishInPlace() {
    copyInPlace(side.get(), size);
    side.reset();
}

void OutputFile::State::finishDirect() {
    if (targetIsRegular) {
        if (const int error = syncFile(target.get())) fail(Kind::cannotWrite, error);
    }
    if (const int error = target.close()) fail(Kind::cannotWrite, error);
}

void OutputFile::State::finishReplacement() {
    if (const int error = syncFile(side.get())) fail(Kind::cannotWrite, error);
    if (const int error = side.close()) fail(Kind::cannotWrite, error);
    if (::rename(temporaryName.c_str(), finalName.c_str()) != 0) {
        const int refused = errno;
        // A new file has no old one to write in place of.
        if (!target.valid()) fail(Kind::cannotWrite, refused);
        // The folder refuses the exchange (a sticky folder, for one): the old file is written
        // in place, from the temporary file.
        const Descriptor copy(openFile(temporaryName, O_RDONLY));
        if (!copy.valid()) fail(Kind::cannotWrite, errno);
        dropTemporary();
        copyInPlace(copy.get(), size);
        return;
    }
    temporaryName.clear();
    if (const int error = syncFolder(folderOf(finalName))) fail(Kind::cannotWrite, error);
    target.reset();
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
}

void OutputFile::State::putInPlace(std::string_view bytes) {
    reserveInPlace(bytes.size());
    writeInPlaceAt(bytes, 0);
    endInPlace(bytes.size());
}

void OutputFile::State::copyInPlace(int copy, std::uint64_t newSize) {
    reserveInPlace(newSize);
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

// ------------------------------------------------------------------------------------------
// The command line

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::vector<std::string> filesMatching(const std::string& argument) { return {argument}; }

void setUpStandardStreams() {}

void announceRunning() {}

// ---- libraries loaded while the program runs

SharedLibrary::SharedLibrary(const char* name) : m_handle(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(reason != nullptr ? reason : std::string("cannot load ") + name);
    }
}

void* SharedLibrary::function(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(reason != nullptr ? reason : std::string("no function ") + name);
    }
    return address;
}

// ---- helper threads

HelperThread::HelperThread(std::size_t stackSize, std::function<void()> work)
    : m_work(std::make_unique<Work>(Work{std::move(work), nullptr})) {
#ifdef __GLIBC__
    // glibc gives each new thread that allocates an arena of its own, up to eight per processor,
    // each reserving 64 MiB of address space, and under an address-space limit that leaves no
    // room for one, every allocation of that thread becomes a system call of its own. Helpers
    // allocate seldom: they share the one arena.
    static const bool oneArena = ::mallopt(M_ARENA_MAX, 1) == 1;
    (void)oneArena;
#endif
    pthread_attr_t attributes;
    int error = ::pthread_attr_init(&attributes);
    if (error == 0) {
        error = ::pthread_attr_setstacksize(
            &attributes, std::max(stackSize, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
        pthread_t thread{};
        if (error == 0) {
            error = ::pthread_create(
                &thread, &attributes,
                [](void* work) -> void* {
                    static_cast<Work*>(work)->run();
                    return nullptr;
                },
                m_work.get());
        }
        ::pthread_attr_destroy(&attributes);
        static_assert(sizeof thread <= sizeof m_handle);
        if (error == 0) std::memcpy(&m_handle, &thread, sizeof thread);
    }
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start a thread");
}

void HelperThread::waitForEnd() noexcept {
    if (m_handle == 0) return;
    pthread_t thread{};
    std::memcpy(&thread, &m_handle, sizeof thread);
    ::pthread_join(thread, nullptr);
    m_handle = 0;
}

}  // namespace brisel::io
