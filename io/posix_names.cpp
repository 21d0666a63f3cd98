// SPDX-License-Identifier: GPL-3.0-or-later
// Names on POSIX systems: where an output for a name goes, at the end of its symbolic links or at
// an already open file (/dev/stdout).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "posix_system.h"

namespace brisel::io {
namespace {

constexpr int maxLinks = 40;

// True for names of a file that is already open, such as /dev/stdout or /proc/self/fd/1: they
// may lead to a regular file, but one that the shell set up (emptied, or opened for appending
// after what it already holds), so it must be written, not replaced.
bool namesOpenDescriptor(const fs::path& path) {
    std::error_code ec;
    const std::string name = fs::absolute(path, ec).lexically_normal().generic_string();
    return name == "/dev/stdout" || name == "/dev/stderr" || name.starts_with("/dev/fd/") ||
           (name.starts_with("/proc/") && name.find("/fd/") != std::string::npos);
}

}  // namespace

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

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

}  // namespace brisel::io
