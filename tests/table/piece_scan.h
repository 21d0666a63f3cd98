// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/cuts.h"
#include "table/pieces.h"
#include "table/scan.h"

namespace brisel::table {

/// A file's bytes, read through a buffer as a file is, that notes how far it was read.
class FileBytes final : public ListingBytes {
public:
    explicit FileBytes(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::string_view read(std::uint64_t offset, std::span<char> buffer) override;
    /// The end of the furthest read so far.
    std::uint64_t furthestRead() const { return m_furthest; }

private:
    std::string_view m_bytes;
    std::atomic<std::uint64_t> m_furthest{0};
};

/// Every cut that `findCut` gives when asked from each line of `listing` on, in order.
std::vector<Cut> cutsFromEveryLine(std::string_view listing, bool withRowFacts);

/// Scans the text `listing` as the pieces that `cuts` (in order) leave, each by a scan of its own
/// that starts from its cut, into `table`, `log` and `facts`.
void scanAtCuts(std::string_view listing, const std::vector<Cut>& cuts, LineList& table,
                LineList& log, const RowFactsSink& facts = {});

}  // namespace brisel::table
