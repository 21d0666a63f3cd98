// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "table/scan.h"

namespace fs = std::filesystem;

namespace brisel::cli {
namespace {

// Large enough that a read costs little beside the copying, small enough that a block stays in
// the processor's cache between being read and being scanned.
constexpr std::size_t blockSize = std::size_t{128} << 10;

// The bytes that rows may hold while they wait for an estimate line before a file is read ahead
// for one; doubled each time one is found ahead, so that a file is read again only a few times.
constexpr std::size_t firstWaitingLimit = std::size_t{1} << 20;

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

void ListingInput::rewindTo(std::uint64_t position, std::span<char> buffer) {
    try {
        m_file.rewind();
    } catch (const io::FileError& error) {
        throw readError(m_name, error);
    }
    while (position > 0) {
        const std::size_t count =
            read(buffer.first(std::min<std::uint64_t>(buffer.size(), position)));
        // A file that ended early was reported by `read`.
        if (count == 0) return;
        position -= count;
    }
}

std::optional<bool> ListingInput::holdsEstimateLineFrom(std::uint64_t from, std::uint64_t position,
                                                        std::span<char> buffer) {
    if (!m_file.size()) return std::nullopt;
    rewindTo(from, buffer);
    table::EstimatePhraseSearch search;
    bool found = false;
    while (!found) {
        const std::size_t count = read(buffer);
        if (count == 0) break;
        found = search.add(std::string_view(buffer.data(), count));
    }
    rewindTo(position, buffer);
    return found;
}

void scanListing(ListingInput& listing, table::LineList& table, table::LineList& log,
                 const table::RowFactsSink& facts) {
    table::StreamingScan scan(table, log, facts);
    std::vector<char> block(blockSize);
    std::uint64_t added = 0;
    std::size_t waitingLimit = firstWaitingLimit;
    bool lookingAhead = true;
    // Past a NUL byte nothing counts, so the rest of the listing is not read.
    while (!scan.ended()) {
        const std::size_t count = listing.read(block);
        if (count == 0) break;
        scan.add(std::string_view(block.data(), count));
        added += count;
        if (!lookingAhead || scan.bytesWaiting() <= waitingLimit) continue;
        const auto holds = listing.holdsEstimateLineFrom(
            added - std::min<std::uint64_t>(added, table::StreamingScan::searchOverlap), added,
            block);
        if (holds == true) {
            waitingLimit *= 2;
            continue;
        }
        // A pipe cannot be read twice: its rows wait to the end.
        if (holds == false) scan.noEstimateLineAfter();
        lookingAhead = false;
    }
    scan.finish();
}

}  // namespace brisel::cli
