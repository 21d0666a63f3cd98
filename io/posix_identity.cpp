// SPDX-License-Identifier: GPL-3.0-or-later
// Identity on POSIX systems: which file a name leads to (its device and inode), and a new file
// given the owner, group and mode of the one it replaces.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "files.h"
#include "posix_system.h"

namespace brisel::io {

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

std::optional<FileId> idOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(status.st_dev),
                  static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace brisel::io
