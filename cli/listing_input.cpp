// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_input.h"

#include <utility>

#include "table/scan.h"

namespace fs = std::filesystem;

namespace brisel::cli {
namespace {

FileError readError(const std::string& name, const io::FileError& error) {
    return FileError("cannot read " + name + ": " + error.reason());
}

io::InputFile openFile(const fs::path& path) {
    try {
        return io::InputFile::open(path, io::Waiting::allow);
    } catch (const io::FileError& error) {
        throw readError(path.string(), error);
    }
}

}  // namespace

ListingInput::ListingInput(std::string name, io::InputFile file)
    : m_name(std::move(name)), m_file(std::move(file)) {}

ListingInput ListingInput::ofFile(const fs::path& path) {
    return ListingInput(path.string(), openFile(path));
}

ListingInput ListingInput::ofStandardInput() {
    return ListingInput("standard input", io::InputFile::standardInput());
}

std::size_t ListingInput::read(std::span<char> buffer) {
    try {
        return m_file.read(buffer);
    } catch (const io::FileError& error) {
        throw readError(m_name, error);
    }
}

void scanListing(ListingInput& listing, table::LineList& table, table::LineList& log) {
    table::StreamingScan scan(table, log);
    // Past a NUL byte nothing counts, so the rest of the listing is not read.
    while (!scan.ended()) {
        const std::size_t count = listing.read(scan.space());
        if (count == 0) break;
        scan.add(count);
    }
    scan.finish();
}

}  // namespace brisel::cli
