// SPDX-License-Identifier: GPL-3.0-or-later
#include "piece_scan.h"

#include <algorithm>

namespace brisel::table {

// Helps tests scan a listing in pieces. FileBytes serves bytes from memory as a file would and
// records how far reads have reached; cutsFromEveryLine gathers the places where a listing may be
// cut; scanAtCuts scans the parts between such cuts one after another into the same table and log.
std::string_view FileBytes::read(std::uint64_t offset, std::span<char> buffer) {
    const std::string_view part = m_bytes.substr(offset, buffer.size());
    std::copy(part.begin(), part.end(), buffer.begin());
    const std::uint64_t reach = offset + part.size();
    // Raises the mark only, even with several readers at once: a failed exchange reloads seen, and
    // the loop ends once another reader has got as far.
    for (std::uint64_t seen = m_furthest; seen < reach;) {
        if (m_furthest.compare_exchange_weak(seen, reach)) break;
    }
    return {buffer.data(), part.size()};
}

std::vector<Cut> cutsFromEveryLine(std::string_view listing, bool withRowFacts) {
    std::vector<Cut> cuts;
    for (size_t from = 0; from < listing.size();) {
        std::optional<Cut> cut = findCut(listing, from, listing.size(), true, withRowFacts);
        if (cut && (cuts.empty() || cuts.back().offset != cut->offset)) {
            cuts.push_back(std::move(*cut));
        }
        // On to the next line.
        while (from < listing.size() && !isLineBreak(listing[from])) ++from;
        // CR LF is one break, so the next search must not start between the two.
        if (from + 1 < listing.size() && listing[from] == '\r' && listing[from + 1] == '\n') ++from;
        ++from;
    }
    return cuts;
}

void scanAtCuts(std::string_view listing, const std::vector<Cut>& cuts, LineList& table,
                LineList& log, const RowFactsSink& facts) {
    // A part after a cut does not know the section of its first rows: theirs is the section of
    // the row before, as the pieces' scan hands them on.
    Text appropriate;
    RowFactsSink passOn;
    if (facts) {
        passOn = [&facts, &appropriate](const RowFacts& row) {
            if (row.sectionKnown) appropriate.assign(row.appropriateModel);
            RowFacts known = row;
            known.appropriateModel = appropriate;
            known.sectionKnown = true;
            facts(known);
        };
    }
    // Two cuts at 10 and 25 in 40 bytes give the parts 0 to 10, 10 to 25 and 25 to 40.
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const size_t begin = k == 0 ? 0 : cuts[k - 1].offset;
        const size_t end = k == cuts.size() ? listing.size() : cuts[k].offset;
        StreamingScan scan(table, log, passOn, k == 0 ? nullptr : &cuts[k - 1],
                           StreamingScan::Nul::isText);
        scan.add(listing.substr(begin, end - begin));
        scan.finish();
        // Hands on a section met after the part's last row, which passOn could not have seen.
        if (const auto known = scan.sectionAppropriate(); known && facts)
            appropriate.assign(*known);
    }
}

}  // namespace brisel::table
