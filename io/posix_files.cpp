// SPDX-License-Identifier: GPL-3.0-or-later
// Reading listings and writing outputs on POSIX systems. Every call of the file module into the
// operating system is in this file, so that another system's implementation can sit beside it.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <string_view>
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

// ---- Folders and temporary files

// Set by tests to make every temporary file a named one, as on a file system without unnamed
// files.
bool namedTemporariesOnly = false;

// A folder that an output is made in, held open for the whole output, so that its temporary
// files are named, put in place and removed in this folder even when it is renamed meanwhile.
struct Folder {
    Descriptor fd;
    fs::path path;          // as the output named it, to see at the end whether it still leads here
    bool readable = false;  // open for reading: it can be listed and synchronised
};

// Throws FileError(kind) when the folder cannot be entered.
Folder openFolder(const fs::path& path, Kind kind) {
    Folder folder;
    folder.path = path;
    folder.fd = Descriptor(openFile(path, O_RDONLY | O_DIRECTORY));
    folder.readable = folder.fd.valid();
#if defined(O_PATH)
    // A folder that this user may enter and write but not list.
    if (!folder.fd.valid() && errno == EACCES) {
        folder.fd = Descriptor(openFile(path, O_PATH | O_DIRECTORY));
    }
#endif
    if (!folder.fd.valid()) fail(kind, errno);
    return folder;
}

// Puts a folder's new entries on disk. A folder that could not be opened for reading cannot be
// synchronised by this program at all, which is no failure of the save.
int syncFolder(const Folder& folder) { return folder.readable ? syncFile(folder.fd.get()) : 0; }

// False when the folder's name now leads elsewhere or nowhere: it was moved or removed.
bool folderStillThere(const Folder& folder) {
    struct stat named {};
    struct stat held {};
    return ::stat(folder.path.c_str(), &named) == 0 && ::fstat(folder.fd.get(), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

constexpr std::string_view temporaryPrefix = ".brisel-";
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t temporaryDigits = 16;

// Hidden, short, so that it fits wherever the target's name fits, and recognisable as ours.
std::string randomTemporaryName() {
    static thread_local std::mt19937_64 random = [] {
        std::random_device seed;
        return std::mt19937_64((std::uint64_t{seed()} << 32) | seed());
    }();
    char name[32];
    std::snprintf(name, sizeof name, ".brisel-%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    return name;
}

bool isTemporaryName(std::string_view name) {
    if (name.size() != temporaryPrefix.size() + temporaryDigits + temporarySuffix.size() ||
        !name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(temporaryPrefix.size(), temporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The temporary files that have a name now, for the signal handler to remove: fixed slots that
// it reads without locks or allocation.
struct NamedTemporary {
    std::atomic<bool> used{false};
    int folder = -1;
    char name[32] = {};
};
NamedTemporary namedTemporaries[32];
std::mutex namedTemporariesLock;

// The slot that now holds `name`, or -1 when all are taken (the name is then not removed on a
// signal, only by the next save in its folder).
int rememberName(int folder, const std::string& name) {
    const std::lock_guard lock(namedTemporariesLock);
    for (int slot = 0; slot < static_cast<int>(std::size(namedTemporaries)); ++slot) {
        NamedTemporary& entry = namedTemporaries[slot];
        if (entry.used.load(std::memory_order_relaxed)) continue;
        entry.folder = folder;
        std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
        entry.used.store(true, std::memory_order_release);
        return slot;
    }
    return -1;
}

void forgetName(int slot) {
    if (slot < 0) return;
    const std::lock_guard lock(namedTemporariesLock);
    namedTemporaries[slot].used.store(false, std::memory_order_release);
}

// True where an unnamed file can later be given a name (through /proc/self/fd).
bool canNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// A new file in a folder: without a name where the file system allows it (nothing is left of it
// whatever happens to the program), else under a temporary name. Either way it is locked while
// this program has it open, so that the next save in the folder can tell a file that a killed
// run left behind from one that a running one writes.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { removeName(); }

    bool valid() const { return m_file.valid(); }
    int get() const { return m_file.get(); }

    /// False, with the system's error, when the folder takes no new file.
    bool create(const Folder& folder, mode_t mode, int& error) {
        m_folder = folder.fd.get();
#if defined(O_TMPFILE)
        if (!namedTemporariesOnly && canNameUnnamedFiles()) {
            const int fd = ::openat(m_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
            if (fd >= 0) {
                m_file = Descriptor(fd);
                ::flock(fd, LOCK_EX | LOCK_NB);
                return true;
            }
            // Only a file system without unnamed files makes a named one instead.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                error = errno;
                return false;
            }
        }
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Known to the signal handler only once it is ours: a signal in between leaves it
            // to the next save in the folder.
            const std::string name = randomTemporaryName();
            const int fd = ::openat(m_folder, name.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                m_file = Descriptor(fd);
                ::flock(fd, LOCK_EX | LOCK_NB);
                m_name = name;
                m_slot = rememberName(m_folder, name);
                return true;
            }
            error = errno;
            if (error != EEXIST) return false;
        }
        return false;
    }

    /// Gives the file `name` in its folder, replacing a file of that name when `replacing`; 0 or
    /// the system's error. An unnamed file is linked in straight under `name` where it is new,
    /// else under a temporary name that the rename then puts in place.
    int giveName(const std::string& name, bool replacing) {
        if (m_name.empty()) {
            char self[48];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_file.get());
            if (!replacing) {
                if (::linkat(AT_FDCWD, self, m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    return 0;
                }
                if (errno != EEXIST) return errno;
            }
            for (int attempt = 0; m_name.empty(); ++attempt) {
                const std::string temporary = randomTemporaryName();
                if (::linkat(AT_FDCWD, self, m_folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    m_name = temporary;
                    m_slot = rememberName(m_folder, temporary);
                    break;
                }
                const int error = errno;
                if (error != EEXIST || attempt == 100) return error;
            }
        }
        if (::renameat(m_folder, m_name.c_str(), m_folder, name.c_str()) != 0) return errno;
        forgetName(m_slot);
        m_slot = -1;
        m_name.clear();
        return 0;
    }

    /// Removes the file's temporary name, if it has one; the file stays open.
    void removeName() {
        if (m_name.empty()) return;
        ::unlinkat(m_folder, m_name.c_str(), 0);
        forgetName(m_slot);
        m_slot = -1;
        m_name.clear();
    }

    int close() { return m_file.close(); }
    /// Removes the name and closes the file.
    void reset() {
        removeName();
        m_file.reset();
    }

private:
    int m_folder = -1;  // borrowed from the Folder, which outlives the file
    Descriptor m_file;
    std::string m_name;  // in the folder; empty while the file has none
    int m_slot = -1;
};

// Removes the temporary files of this user's that a killed run left in the folder: named as
// ours, a regular file with no other link, and locked by no running program.
void removeStaleTemporaries(const Folder& folder) {
    if (!folder.readable) return;
    const int listed = ::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const Descriptor file(::openat(folder.fd.get(), entry->d_name,
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid() || status.st_nlink != 1) {
            continue;
        }
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        ::unlinkat(folder.fd.get(), entry->d_name, 0);
    }
    ::closedir(entries);
}

// ---- Signals

std::atomic<int> outputsBeingPutInPlace{0};
std::atomic<int> deferredSignal{0};

[[noreturn]] void endBySignal(int signal) {
    for (const NamedTemporary& entry : namedTemporaries) {
        if (entry.used.load(std::memory_order_acquire)) ::unlinkat(entry.folder, entry.name, 0);
    }
    // Ended by the signal itself, so that a calling shell sees 128 + its number and stops too.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

extern "C" void onEndingSignal(int signal) {
    if (outputsBeingPutInPlace.load() > 0) {
        deferredSignal.store(signal);
        return;
    }
    endBySignal(signal);
}

// While an output is being put in place, an ending signal waits until it is: a rewrite in place
// is not cut short, and a name given is not removed again.
class PuttingInPlace {
public:
    PuttingInPlace() { ++outputsBeingPutInPlace; }
    ~PuttingInPlace() {
        if (--outputsBeingPutInPlace == 0) {
            if (const int signal = deferredSignal.exchange(0)) endBySignal(signal);
        }
    }
    PuttingInPlace(const PuttingInPlace&) = delete;
    PuttingInPlace& operator=(const PuttingInPlace&) = delete;
};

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
    Folder folder;      // where the output is made; none for a direct output
    Descriptor target;  // the target, open for writing; none for a new file
    bool targetIsRegular = false;
    Descriptor source;      // the old file, open for reading, to copy aside before it is rewritten
    TemporaryFile side;     // the new file, or the unnamed copy of an output written in place
    std::string finalName;  // the target's name in its folder
    bool replacesExisting = false;
    std::string keptName;        // the copy of the old content beside the file, while it is there
    bool targetTouched = false;  // the rewrite in place has begun
    std::uint64_t size = 0;      // bytes written so far
    std::uint64_t writtenBack = 0;  // bytes of a replacement already on their way to the disk
    bool finished = false;
    std::string brokenReason;  // why an earlier step failed; nothing more is done then

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The kept copy goes unless the rewrite began and failed: then it holds the old content.
    ~State() {
        if (!targetTouched) removeKeptCopy();
    }

    void open(const fs::path& path, Waiting waiting, bool keepsCopy);
    void write(std::string_view bytes);
    // The steps at the end of each route (output_route.h).
    void finishDirect();
    void finishReplacement();
    void finishInPlace();
    void putInPlace(std::string_view bytes);

private:
    void openTarget(const fs::path& path, int flags, Waiting waiting);
    void enterFolder(const fs::path& file);
    bool prepareReplacement(const struct stat& old);
    void makeUnnamedCopy();
    void keepOldContent();
    void removeKeptCopy();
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

void endOnInterruption() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        // A signal ignored from the start (nohup, a job in the background) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = onEndingSignal;
        handler.sa_flags = SA_RESTART;
        ::sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

namespace testing {

void useNamedTemporaryFiles(bool named) { namedTemporariesOnly = named; }

}  // namespace testing

std::optional<FileId> idOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(status.st_dev),
                  static_cast<std::uint64_t>(status.st_ino)};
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
