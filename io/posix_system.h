// SPDX-License-Identifier: GPL-3.0-or-later
// What the POSIX files of the file module share, and only they include: the system's error as a
// FileError, an open descriptor, the calls that are retried when a signal interrupts them, and
// the names, identity, folders, temporary files and interruption guard of a save, each
// implemented in the posix_*.cpp file that its heading names.
#pragma once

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
#include <utility>

#include "files.h"

namespace brisel::io {

namespace fs = std::filesystem;

using Kind = FileError::Kind;

inline const char* const changedReason = "the file changed while it was read";

[[noreturn]] inline void fail(Kind kind, int error) {
    throw FileError(kind, std::generic_category().message(error != 0 ? error : EIO));
}

// A FIFO or a socket waits for another program: opening or using it may block for ever.
inline bool waitsForOthers(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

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

inline int openFile(const fs::path& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes every byte or gives the error: a short write (a full disk, a size limit) is one.
inline int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Puts the file's bytes on disk; 0 or the error. A file that cannot be synchronised (a device,
// a pipe, a folder on some file systems) has nothing to put there.
inline int syncFile(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP) return 0;
    return errno;
}

// ---- Names (posix_names.cpp)

// The folder that holds `file`: "." for a bare name.
fs::path folderOf(const fs::path& file);

struct Resolved {
    fs::path path;
    bool openDescriptor = false;
    bool exists = false;
};

// Where an output for `path` goes: the name at the end of its symbolic links, so that a link
// stays a link, also when the file it names is not there yet; or the first name of an open file
// on the way.
Resolved resolve(const fs::path& path);

// ---- Identity (posix_identity.cpp)

// Gives a new file the owner, group and mode of the one it replaces, and checks that it took
// them all: a file system may ignore a change (FAT) or refuse it (a user who may not give a
// file away).
bool takeIdentity(int fd, const struct stat& old);

// ---- Folders and temporary files (posix_temporary_files.cpp)

// A folder that an output is made in, held open for the whole output, so that its temporary
// files are named, put in place and removed in this folder even when it is renamed meanwhile.
struct Folder {
    Descriptor fd;
    fs::path path;          // as the output named it, to see at the end whether it still leads here
    bool readable = false;  // open for reading: it can be listed and synchronised
};

// Throws FileError(kind) when the folder cannot be entered.
Folder openFolder(const fs::path& path, Kind kind);

// Puts a folder's new entries on disk. A folder that could not be opened for reading cannot be
// synchronised by this program at all, which is no failure of the save.
int syncFolder(const Folder& folder);

// False when the folder's name now leads elsewhere or nowhere: it was moved or removed.
bool folderStillThere(const Folder& folder);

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
    bool create(const Folder& folder, mode_t mode, int& error);
    /// Gives the file `name` in its folder, replacing a file of that name when `replacing`; 0 or
    /// the system's error. An unnamed file is linked in straight under `name` where it is new,
    /// else under a temporary name that the rename then puts in place.
    int giveName(const std::string& name, bool replacing);
    /// Removes the file's temporary name, if it has one; the file stays open.
    void removeName();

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
void removeStaleTemporaries(const Folder& folder);

// ---- Interruption (posix_interruption.cpp)

// The slot that now holds the temporary file `name` of `folder`, for the signal handler to
// remove, or -1 when all are taken (the name is then not removed on a signal, only by the next
// save in its folder).
int rememberName(int folder, const std::string& name);
// Lets the slot go: its file has another name now, or none.
void forgetName(int slot);

// While an output is being put in place, an ending signal waits until it is: a rewrite in place
// is not cut short, and a name given is not removed again.
class PuttingInPlace {
public:
    PuttingInPlace();
    ~PuttingInPlace();
    PuttingInPlace(const PuttingInPlace&) = delete;
    PuttingInPlace& operator=(const PuttingInPlace&) = delete;
};

}  // namespace brisel::io
