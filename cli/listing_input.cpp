// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_input.h"

#include <utility>
#include <vector>

#include "table/scan.h"

namespace fs = std::filesystem;

namespace brisel::cli {
namespace {

// Large enough that a read costs little beside the copying, small enough that a block stays in
// the processor's cache between being read and being scanned.
constexpr std::size_t blockSize = std::size_t{128} << 10;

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
    std::vector<char> block(blockSize);
    // Past a NUL byte nothing counts, so the rest of the listing is not read.
    while (!scan.ended()) {
        const std::size_t count = listing.read(block);
        if (count == 0) break;
        scan.add(std::string_view(block.data(), count));
    }
    scan.finish();
}

}  // namespace brisel::cli
