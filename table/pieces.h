// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "line_list.h"
#include "scan.h"

namespace brisel::table {

/// The bytes of a listing, read at any offset, by several threads at once.
class ListingBytes {
public:
    virtual ~ListingBytes() = default;
    /// The listing's size in bytes.
    virtual std::uint64_t size() const = 0;
    /// Up to `buffer.size()` bytes from `offset` on, fewer only at the end: a view into `buffer`,
    /// or into the listing itself where it is held in memory.
    virtual std::string_view read(std::uint64_t offset, std::span<char> buffer) = 0;
};

/// How a listing is cut into pieces and how much waits in memory. The defaults serve; tests make
/// the pieces small.
struct PieceSizes {
    /// A piece starts at the first cut at or after each multiple of this many bytes, if there is
    /// one before the next multiple.
    std::size_t piece = std::size_t{2} << 20;
    /// Bytes read at a time.
    std::size_t block = std::size_t{128} << 10;
    /// The bytes of table, log and facts that a piece passes on at a time once it is its turn.
    std::size_t handOver = std::size_t{64} << 10;
    /// The bytes of table, log and facts that the pieces not yet written may hold together,
    /// shared out among them; a piece that holds its share waits for its turn.
    std::size_t waiting = std::size_t{6} << 20;
    /// Threads, the caller's included; 0 for one per processor, up to eight, or as many as the
    /// environment variable BRISEL_SCAN_THREADS names (up to 64). Fewer start where the system
    /// or the memory allows no more.
    unsigned threads = 0;
};

/// Scans the bytes of a listing file as StreamingScan does (up to the first NUL byte), in pieces
/// cut only where no rule of the scan reaches across, several at once on a large listing. The
/// table, the log and `facts`, when given, get exactly what one scan gives them, in order, as the
/// pieces are done; only what the next few pieces give waits in memory. What the listing, the
/// table, the log or `facts` throw ends the scan and is thrown here. Memory that runs short
/// costs helper threads, not the listing: std::bad_alloc is thrown only when the caller's thread
/// alone cannot have the memory of a scan in one pass.
void scanFileInPieces(ListingBytes& listing, LineList& table, LineList& log,
                      const RowFactsSink& facts = {}, const PieceSizes& sizes = {});

/// The same for the text of a text area, as `scan` scans it (a NUL byte is a character there).
void scanTextInPieces(std::string_view listing, LineList& table, LineList& log,
                      const RowFactsSink& facts = {}, const PieceSizes& sizes = {});

}  // namespace brisel::table
