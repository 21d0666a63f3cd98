// SPDX-License-Identifier: GPL-3.0-or-later
#include "streamed_scan.h"

#include <algorithm>

#include "table/line_ends.h"
#include "table/scan.h"

namespace brisel::table {

// Feeds the bytes block by block to one StreamingScan until they run out or the scan ends, then
// finishes it; blockSize must be above zero, or the loop would not advance.
void scanInBlocks(std::string_view bytes, std::size_t blockSize, bool lookingAhead, LineList& table,
                  LineList& log, const RowFactsSink& facts) {
    StreamingScan scan(table, log, facts);
    // Bytes after a NUL are dropped, so an estimate line there is none.
    const std::size_t lastPhrase = cutAtNul(bytes).rfind("opulation estimate is");
    for (std::size_t at = 0; at < bytes.size() && !scan.ended(); at += blockSize) {
        scan.add(bytes.substr(at, blockSize));
        const std::size_t added = std::min(bytes.size(), at + blockSize);
        // The npos test comes first because adding searchOverlap to npos would wrap round to a
        // small offset.
        if (lookingAhead && (lastPhrase == std::string_view::npos ||
                             lastPhrase + StreamingScan::searchOverlap < added)) {
            scan.noEstimateLineAfter();
        }
    }
    scan.finish();
}

}  // namespace brisel::table
