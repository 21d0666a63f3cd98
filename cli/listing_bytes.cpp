// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_bytes.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "files.h"

#if __has_include(<sys/mman.h>) && __has_include(<fcntl.h>) && __has_include(<unistd.h>)
#define BRISEL_MAPS_FILES 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace brisel::cli {
namespace {

constexpr std::size_t chunkSize = 1 << 16;

// An `error` of 0 means the failed call left no errno, which C++ streams are not bound to set; a
// plain I/O error is reported then, since code 0 would read as success.
FileError readError(const std::string& name, int error) {
    const auto reason = error != 0 ? std::error_code(error, std::generic_category())
                                   : std::make_error_code(std::errc::io_error);
    return FileError("cannot read " + name + ": " + reason.message());
}

std::string readAll(std::FILE* in, const std::string& name) {
    std::string bytes;
    std::string chunk(chunkSize, '\0');
    // Cleared so that a value left by some earlier call is not reported as the reason for a
    // failure here.
    errno = 0;
    std::size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) bytes.append(chunk, 0, got);
    // fread returns 0 both at the end and on an error, so only ferror tells a whole listing from
    // one cut short.
    if (std::ferror(in)) throw readError(name, errno);
    return bytes;
}

std::string readAll(const fs::path& path, const std::string& name) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw readError(name, errno);
    std::string bytes;
    std::string chunk(chunkSize, '\0');
    // The last, partial chunk makes read fail although it brought bytes, hence the gcount test.
    // For 70000 bytes the first read gives 65536, the second fails with 4464 that are still
    // appended, and the third gives 0 and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Only bad() is tested, because reaching the end sets the fail bit on every successful run
    // too.
    if (in.bad()) throw readError(name, errno);
    return bytes;
}

#ifdef BRISEL_MAPS_FILES
// A read-only private mapping of a regular file, its pages loaded at once where the system can
// (each page touched one by one costs far more); nothing for other files, which are read.
void* mapRegularFile(const fs::path& path, const std::string& name, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw readError(name, errno);
    struct stat status {};
    void* mapping = nullptr;
    // mmap refuses a length of 0, so a file of size 0 gives a null result here and is read by the
    // caller instead.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE;
#endif
        size = static_cast<std::size_t>(status.st_size);
        mapping = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
        // MAP_FAILED is not null. Turning it into null gives the caller a single test, and a
        // mapping that fails falls back to reading.
        if (mapping == MAP_FAILED) mapping = nullptr;
    }
    ::close(fd);
    // The mapping stays valid after its descriptor is closed; from here on the caller must unmap
    // it.
    return mapping;
}
#endif

}  // namespace

ListingBytes ListingBytes::ofFile(const fs::path& path) {
    const std::string name = path.string();
    std::error_code ec;
    // The error code overload does not throw: a path that cannot be examined counts as no folder
    // here, and the opening below reports why.
    if (fs::is_directory(path, ec)) {
        throw FileError("cannot read " + name + ": " +
                        std::make_error_code(std::errc::is_a_directory).message());
    }
    ListingBytes listing;
#ifdef BRISEL_MAPS_FILES
    std::size_t size = 0;
    listing.m_mapping = mapRegularFile(path, name, size);
    if (listing.m_mapping != nullptr) {
        listing.m_bytes = std::string_view(static_cast<const char*>(listing.m_mapping), size);
        return listing;
    }
#endif
    listing.m_read = readAll(path, name);
    listing.m_bytes = listing.m_read;
    return listing;
}

ListingBytes ListingBytes::ofStandardInput() {
    ListingBytes listing;
    listing.m_read = readAll(stdin, "standard input");
    listing.m_bytes = listing.m_read;
    return listing;
}

// A short string keeps its characters inside the object, so a view copied from `other` could point
// into the old object; the view is made anew from the moved string. A mapping stays at its address
// and its view is copied. `other` gives up the mapping, or it would be unmapped twice.
ListingBytes::ListingBytes(ListingBytes&& other) noexcept
    : m_read(std::move(other.m_read)), m_mapping(other.m_mapping) {
    m_bytes = m_mapping != nullptr ? other.m_bytes : std::string_view(m_read);
    other.m_mapping = nullptr;
    other.m_bytes = {};
}

ListingBytes::~ListingBytes() {
#ifdef BRISEL_MAPS_FILES
    // The view's length is also the length to unmap, so m_bytes must cover the whole mapping until
    // here.
    if (m_mapping != nullptr) ::munmap(m_mapping, m_bytes.size());
#endif
}

}  // namespace brisel::cli
