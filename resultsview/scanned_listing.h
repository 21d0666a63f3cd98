// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "results/results.h"
#include "table/scan.h"

namespace brisel::resultsview {

/// What the scan of one listing told of the estimate rows it wrote (each row's model, M(t+1) and
/// values as the listing states them), with that listing's size and hash to know it again: a
/// table of the same listing is read against these rows without scanning the listing again.
class ScannedListing {
public:
    /// Of no listing: it matches none.
    ScannedListing() = default;
    /// The rows that a scan of `listing` wrote.
    ScannedListing(std::string_view listing, results::ListingRowList rows);
    /// Scans `listing` for its rows, as Create Table scans it (results::listingRows).
    static ScannedListing scan(std::string_view listing);

    /// Whether these are the rows of `listing`: one of the same size and hash.
    bool isOf(std::string_view listing) const;
    const results::ListingRowList& rows() const { return m_rows; }

    /// Collects what a scan tells of each row it writes (its `sink`), as results::listingRows
    /// reads it, for the ScannedListing of that scan's listing. The rows are worth keeping, not
    /// needing: when there is no memory left for them, they are dropped and the scan goes on.
    class Collector {
    public:
        /// The sink to hand to the scan; it refers to this collector.
        table::RowFactsSink sink();
        /// The rows of `listing` collected, or of no listing when they were dropped; the
        /// collector is left empty.
        ScannedListing take(std::string_view listing);

    private:
        results::ListingRowList m_rows;
        bool m_dropped = false;
    };

private:
    results::ListingRowList m_rows;
    std::size_t m_size = 0;
    std::size_t m_hash = 0;
    bool m_known = false;
};

}  // namespace brisel::resultsview
