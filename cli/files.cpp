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

FileError writeError(const std::string& name, const std::error_code& reason) {
    return FileError("cannot write " + name + ": " + reason.message());
}

// The streams leave errno as the failing system call set it; where they did not, the
// failure is still reported, with a general reason.
std::error_code lastError() {
    return errno != 0 ? std::error_code(errno, std::generic_category())
                      : std::make_error_code(std::errc::io_error);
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

TableOutput::TableOutput() : m_name("standard output"), m_toStandardOutput(true) {}

TableOutput::TableOutput(const fs::path& path) : m_name(path.string()) {
    const Target target = resolveTarget(path, m_name);
    m_target = target.path;
    std::ios::openmode inPlace = std::ios::app;
    bool replace = !target.isOpenDescriptor;
    if (replace) {
        std::error_code ec;
        const fs::file_status status = fs::status(target.path, ec);
        if (fs::is_directory(status)) {
            throw writeError(m_name, std::make_error_code(std::errc::is_a_directory));
        }
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            // A device or a pipe cannot be replaced by renaming; it takes the bytes as they come.
            replace = false;
        } else if (fs::exists(status)) {
            // Checked here rather than left to the system, which lets an administrator write
            // anyway.
            const fs::perms writeBits =
                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
            if ((status.permissions() & writeBits) == fs::perms::none) {
                throw writeError(m_name, std::make_error_code(std::errc::permission_denied));
            }
            m_oldPermissions = status.permissions();
        }
    }
    if (replace) {
        m_temporary = temporaryNameBeside(target.path);
        inPlace = std::ios::trunc;
    }
    errno = 0;
    m_file.open(replace ? m_temporary : m_target, std::ios::binary | inPlace);
    if (!m_file) {
        m_temporary.clear();  // nothing was created
        throw writeError(m_name, lastError());
    }
}

TableOutput::~TableOutput() {
    if (m_finished || m_temporary.empty()) return;
    m_file.close();
    std::error_code ec;
    fs::remove(m_temporary, ec);
}

void TableOutput::fail() {
    const std::error_code reason = lastError();
    throw writeError(m_name, reason);
}

void TableOutput::write(std::string_view bytes) {
    errno = 0;
    if (m_toStandardOutput) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) fail();
        return;
    }
    m_file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!m_file) fail();
}

void TableOutput::finish() {
    errno = 0;
    if (m_toStandardOutput) {
        if (std::fflush(stdout) != 0) fail();
        m_finished = true;
        return;
    }
    m_file.flush();
    if (!m_file) fail();
    m_file.close();
    if (!m_file) fail();
    if (!m_temporary.empty()) {
        std::error_code ec;
        if (m_oldPermissions) {
            // Best effort: a table that could not take the old permissions is still written.
            fs::permissions(m_temporary, *m_oldPermissions, ec);
        }
        fs::rename(m_temporary, m_target, ec);
        if (ec) throw writeError(m_name, ec);
    }
    m_finished = true;
}

void writeStandardOutput(std::string_view bytes) {
    TableOutput output;
    output.write(bytes);
    output.finish();
}

void useBinaryStandardStreams() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace brisel::cli
