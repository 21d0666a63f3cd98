// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and temporary files on POSIX systems: the folder an output is made in, held open; the
// new file of a save, without a name where the file system allows it, else under a temporary
// name; and the removal of those that a killed run left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "files_testing.h"
#include "posix_system.h"
#include "temporary_names.h"

namespace brisel::io {
namespace {

// Set by tests to make every temporary file a named one, as on a file system without unnamed
// files.
bool namedTemporariesOnly = false;

// A temporary name that no file is likely to have yet.
std::string randomTemporaryName() {
    static thread_local std::mt19937_64 random = [] {
        std::random_device seed;
        return std::mt19937_64((std::uint64_t{seed()} << 32) | seed());
    }();
    return temporaryName<char>(random());
}

// True where an unnamed file can later be given a name (through /proc/self/fd).
bool canNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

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

int syncFolder(const Folder& folder) { return folder.readable ? syncFile(folder.fd.get()) : 0; }

bool folderStillThere(const Folder& folder) {
    struct stat named {};
    struct stat held {};
    return ::stat(folder.path.c_str(), &named) == 0 && ::fstat(folder.fd.get(), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool TemporaryFile::create(const Folder& folder, mode_t mode, int& error) {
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

int TemporaryFile::giveName(const std::string& name, bool replacing) {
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

void TemporaryFile::removeName() {
    if (m_name.empty()) return;
    ::unlinkat(m_folder, m_name.c_str(), 0);
    forgetName(m_slot);
    m_slot = -1;
    m_name.clear();
}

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
        if (!isTemporaryName(std::string_view(entry->d_name))) continue;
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

namespace testing {

void useNamedTemporaryFiles(bool named) { namedTemporariesOnly = named; }

}  // namespace testing

}  // namespace brisel::io
