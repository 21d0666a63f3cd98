// SPDX-License-Identifier: GPL-3.0-or-later
#include "files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fs = std::filesystem;

namespace brisel::cli {
namespace {

constexpr std::size_t chunkSize = 1 << 16;

FileError readError(const std::string& name, const std::error_code& reason) {
    return FileError("cannot read " + name + ": " + reason.message());
}

FileError writeError(const std::string& name, const std::error_code& reason) {
    return FileError("cannot write " + name + ": " + reason.message());
}

// The streams leave errno as the failing system call set it; where they did not, the
// failure is still reported, with a general reason.
std::error_code lastError() {
    return errno != 0 ? std::error_code(errno, std::generic_category())
                      : std::make_error_code(std::errc::io_error);
}

std::string readAll(std::istream& in, const std::string& name) {
    std::string bytes;
    std::string chunk(chunkSize, '\0');
    errno = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw readError(name, lastError());
    return bytes;
}

// Writes `bytes` into the file at `path`, opened with `mode` (emptied, or appended to).
void writeWhole(const fs::path& path, std::string_view bytes, std::ios::openmode mode,
                const std::string& name) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | mode);
    if (!out) throw writeError(name, lastError());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) throw writeError(name, lastError());
    out.close();
    if (!out) throw writeError(name, lastError());
}

// A name beside `target` that no file has yet: hidden, and ending in ".tmp" so that one left
// by a killed run is easy to recognise.
fs::path temporaryNameBeside(const fs::path& target) {
    std::random_device seed;
    std::mt19937_64 random(static_cast<std::uint64_t>(seed()) << 32 | seed());
    for (;;) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        fs::path candidate = target;
        candidate.replace_filename("." + target.filename().string() + suffix);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

void writeThroughTemporary(const fs::path& target, std::string_view bytes,
                           const fs::perms* oldPermissions, const std::string& name) {
    const fs::path temporary = temporaryNameBeside(target);
    std::error_code ec;
    try {
        writeWhole(temporary, bytes, std::ios::trunc, name);
        if (oldPermissions) {
            // Best effort: a table that could not take the old permissions is still written.
            fs::permissions(temporary, *oldPermissions, ec);
        }
        fs::rename(temporary, target, ec);
        if (ec) throw writeError(name, ec);
    } catch (...) {
        fs::remove(temporary, ec);
        throw;
    }
}

struct Target {
    fs::path path;
    bool isOpenDescriptor;
};

// True for names of a file that is already open, such as /dev/stdout or /proc/self/fd/1: they
// may lead to a regular file, but one that the shell set up (emptied, or opened for appending
// after what it already holds), so it must be written, not replaced.
bool namesOpenDescriptor(const fs::path& path) {
    std::error_code ec;
    const std::string name = fs::absolute(path, ec).lexically_normal().generic_string();
    return name == "/dev/stdout" || name == "/dev/stderr" || name.starts_with("/dev/fd/") ||
           (name.starts_with("/proc/") && name.find("/fd/") != std::string::npos);
}

// Where a table for `path` goes: the file at the end of its symbolic links, so that a link stays
// a link, or the first name of an open file on the way.
Target resolveTarget(const fs::path& path, const std::string& name) {
    constexpr int maxLinks = 40;
    fs::path current = path;
    for (int link = 0; link <= maxLinks; ++link) {
        if (namesOpenDescriptor(current)) return {current, true};
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) return {current, false};
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) throw writeError(name, ec);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw writeError(name, std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

}  // namespace

std::string readFile(const fs::path& path) {
    const std::string name = path.string();
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        throw readError(name, std::make_error_code(std::errc::is_a_directory));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw readError(name, lastError());
    return readAll(in, name);
}

std::string readStandardInput() {
    std::string bytes;
    std::string chunk(chunkSize, '\0');
    errno = 0;
    std::size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0) {
        bytes.append(chunk, 0, got);
    }
    if (std::ferror(stdin)) throw readError("standard input", lastError());
    return bytes;
}

void writeFileSafely(const fs::path& path, std::string_view bytes) {
    const std::string name = path.string();
    const Target target = resolveTarget(path, name);
    if (target.isOpenDescriptor) {
        writeWhole(target.path, bytes, std::ios::app, name);
        return;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(target.path, ec);
    if (!fs::exists(status)) {
        writeThroughTemporary(target.path, bytes, nullptr, name);
        return;
    }
    if (fs::is_directory(status)) {
        throw writeError(name, std::make_error_code(std::errc::is_a_directory));
    }
    if (!fs::is_regular_file(status)) {
        // A device or a pipe cannot be replaced by renaming; it takes the bytes as they come.
        writeWhole(target.path, bytes, std::ios::app, name);
        return;
    }
    // Checked here rather than left to the system, which lets an administrator write anyway.
    const fs::perms writeBits =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const fs::perms oldPermissions = status.permissions();
    if ((oldPermissions & writeBits) == fs::perms::none) {
        throw writeError(name, std::make_error_code(std::errc::permission_denied));
    }
    writeThroughTemporary(target.path, bytes, &oldPermissions, name);
}

void writeStandardOutput(std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        throw writeError("standard output", lastError());
    }
}

void useBinaryStandardStreams() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace brisel::cli
