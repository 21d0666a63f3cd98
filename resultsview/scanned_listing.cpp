// SPDX-License-Identifier: GPL-3.0-or-later
#include "scanned_listing.h"

#include <functional>
#include <new>
#include <utility>

namespace brisel::resultsview {

// Takes rows that are already scanned and notes the size and hash of the text they came from,
// which isOf later compares.
ScannedListing::ScannedListing(std::string_view listing, results::ListingRowList rows)
    : m_rows(std::move(rows)),
      m_size(listing.size()),
      m_hash(std::hash<std::string_view>{}(listing)),
      m_known(true) {}

ScannedListing ScannedListing::scan(std::string_view listing) {
    return ScannedListing(listing, results::listingRows(listing));
}

bool ScannedListing::isOf(std::string_view listing) const {
    // The sizes are compared first, so a text is hashed only when they agree.
    return m_known && listing.size() == m_size && std::hash<std::string_view>{}(listing) == m_hash;
}

table::RowFactsSink ScannedListing::Collector::sink() {
    return [this](const table::RowFacts& facts) {
        // Once rows were dropped, later ones are ignored too: a list with a gap would pass for the
        // whole listing.
        if (m_dropped) return;
        try {
            m_rows.add(facts);
        } catch (const std::bad_alloc&) {
            // A show of this listing scans it again instead.
            m_dropped = true;
            m_rows = {};
        }
    };
}

ScannedListing ScannedListing::Collector::take(std::string_view listing) {
    // Clears the flag as it reads it, so the collector can serve another scan.
    if (std::exchange(m_dropped, false)) return {};
    return ScannedListing(listing, std::exchange(m_rows, {}));
}

}  // namespace brisel::resultsview
