// SPDX-License-Identifier: GPL-3.0-or-later
#include "scanned_listing.h"

#include <functional>
#include <utility>

namespace brisel::resultsview {

ScannedListing::ScannedListing(std::string_view listing, std::vector<results::ListingRow> rows)
    : m_rows(std::move(rows)),
      m_size(listing.size()),
      m_hash(std::hash<std::string_view>{}(listing)),
      m_known(true) {}

ScannedListing ScannedListing::scan(std::string_view listing) {
    return ScannedListing(listing, results::listingRows(listing));
}

bool ScannedListing::isOf(std::string_view listing) const {
    return m_known && listing.size() == m_size && std::hash<std::string_view>{}(listing) == m_hash;
}

table::RowFactsSink ScannedListing::Collector::sink() {
    return [this](const table::RowFacts& facts) { m_rows.push_back(results::listingRowOf(facts)); };
}

ScannedListing ScannedListing::Collector::take(std::string_view listing) {
    return ScannedListing(listing, std::exchange(m_rows, {}));
}

}  // namespace brisel::resultsview
