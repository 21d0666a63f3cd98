// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#include "files.h"
#include "scratch_file.h"

namespace fs = std::filesystem;

namespace brisel::io {
namespace {

// Creates a file that another library can open by name while the caller reads it through a
// descriptor held in `State`. The constructor first tries a file without a folder entry, reached
// through /proc/self/fd; failing that, it clears leftovers and creates a named one. `named` is
// filled on the second route alone, which tells the destructor whether there is a name to unlink.
constexpr std::string_view namePrefix = "brisel-scratch-";

std::string reasonOf(int error) { return std::generic_category().message(error); }

// Removes the scratch files of `folder` whose program is gone: their names hold its process id.
void removeStaleFiles(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(namePrefix)) continue;
        // Parsing stops at the dash: "brisel-scratch-412-77" gives 412. Without digits it gives 0,
        // skipped below because kill takes 0 or a negative number for a process group.
        const long pid = std::strtol(name.c_str() + namePrefix.size(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 sends nothing and just probes. EPERM means the process lives under another
        // user, so ESRCH alone marks a file as stale.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(entry->path(), ignored);
    }
}

}  // namespace

struct ScratchFile::State {
    int fd = -1;
    std::string name;
    // The file's name in its folder, when it has one.
    fs::path named;
};

ScratchFile::ScratchFile(const fs::path& folder) : m_state(std::make_unique<State>()) {
    State& state = *m_state;
#ifdef O_TMPFILE
    state.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (state.fd >= 0) {
        state.name = "/proc/self/fd/" + std::to_string(state.fd);
        // Without /proc the library cannot open it by that name.
        if (::access(state.name.c_str(), W_OK) == 0) return;
        ::close(state.fd);
        state.fd = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // Other errors, such as a missing folder, would stop a named file too.
        throw FileError(FileError::Kind::cannotCreate, reasonOf(errno));
    }
#endif
    removeStaleFiles(folder);
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path path = folder / (std::string(namePrefix) + std::to_string(::getpid()) + "-" +
                                  std::to_string(entropy()));
        // O_EXCL refuses a name already there; EEXIST then leads to another random number.
        state.fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (state.fd >= 0) {
            state.name = path.string();
            state.named = std::move(path);
            return;
        }
        if (errno != EEXIST) throw FileError(FileError::Kind::cannotCreate, reasonOf(errno));
    }
    throw FileError(FileError::Kind::cannotCreate, reasonOf(EEXIST));
}

ScratchFile::~ScratchFile() {
    if (!m_state->named.empty()) ::unlink(m_state->named.c_str());
    if (m_state->fd >= 0) ::close(m_state->fd);
}

const std::string& ScratchFile::name() const { return m_state->name; }

// With 10 bytes in the file, offset 4 and a buffer of 8, pread can give 6, then 0 at the end: 6 is
// returned.
std::size_t ScratchFile::readAt(std::uint64_t offset, std::span<char> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::pread(m_state->fd, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileError(FileError::Kind::cannotRead, reasonOf(errno));
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace brisel::io
