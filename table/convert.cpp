// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert.h"

#include "line_ends.h"

namespace brisel::table {

Conversion convertListing(std::string_view fileBytes, const RowFactsSink& facts) {
    // The scan reads CR LF, lone CR and lone LF alike as one line break, which is what making
    // the line ends uniform would give it, so the bytes are scanned without that copy, block by
    // block as brisel-table reads a file.
    TextLineList table;
    TextLineList log;
    StreamingScan scan(table, log, facts);
    constexpr size_t blockSize = size_t{128} << 10;
    for (size_t at = 0; at < fileBytes.size(); at += blockSize) {
        scan.add(fileBytes.substr(at, blockSize));
    }
    scan.finish();
    return {table.text(), log.text()};
}

}  // namespace brisel::table
