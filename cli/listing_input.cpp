// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_input.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "table/pieces.h"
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

std::size_t ListingInput::readAt(std::uint64_t offset, std::span<char> buffer) const {
    try {
        return m_file.readAt(offset, buffer);
    } catch (const io::FileError& error) {
        throw readError(m_name, error);
    }
}

void ListingInput::checkUnchanged() const {
    try {
        m_file.checkUnchanged();
    } catch (const io::FileError& error) {
        throw readError(m_name, error);
    }
}

namespace {

// A listing file's bytes, for the scan in pieces.
class FileBytes final : public table::ListingBytes {
public:
    FileBytes(const ListingInput& listing, std::uint64_t size) : m_listing(listing), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    std::string_view read(std::uint64_t offset, std::span<char> buffer) override {
        return {buffer.data(), m_listing.readAt(offset, buffer)};
    }

private:
    const ListingInput& m_listing;
    std::uint64_t m_size;
};

}  // namespace

void scanListing(ListingInput& listing, table::LineList& table, table::LineList& log,
                 const table::RowFactsSink& facts) {
    if (const std::optional<std::uint64_t> size = listing.size()) {
        FileBytes bytes(listing, *size);
        table::PieceSizes sizes;
        // Rows' facts are several times the size of their rows: the pieces hold less of them,
        // so that an export takes no more memory than a table.
        if (facts) sizes.waiting = std::size_t{3} << 20;
        table::scanFileInPieces(bytes, table, log, facts, sizes);
        listing.checkUnchanged();
        return;
    }
    // Standard input and pipes cannot be read twice: rows that wait for an estimate line are
    // held to the end.
    table::StreamingScan scan(table, log, facts);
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
