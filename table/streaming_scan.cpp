// SPDX-License-Identifier: GPL-3.0-or-later
// The scan of a listing whose bytes arrive a block at a time: each block's whole lines are
// scanned where they stand, the start of a line that goes on into the next block is kept; and the
// search for the estimate line's text across blocks.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "line_search.h"
#include "scan.h"
#include "scan_core.h"

namespace brisel::table {

StreamingScan::StreamingScan(LineList& table, LineList& log, RowFactsSink facts, const Cut* after,
                             Nul nul)
    : m_core(std::make_unique<ScanCore>(table, log, std::move(facts), after)),
      m_kept(maxLineLength + 1),
      m_nulEndsListing(nul == Nul::endsListing) {}

StreamingScan::~StreamingScan() = default;

void StreamingScan::add(std::string_view block) {
    assert(!m_finished);
    if (m_ended || block.empty()) return;
    // Loading stops at the first NUL byte.
    const void* nul = m_nulEndsListing ? std::memchr(block.data(), '\0', block.size()) : nullptr;
    if (nul != nullptr) {
        block = block.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - block.data()));
        m_ended = true;
        if (block.empty()) return;
    }
    if (m_afterCr) {
        // Nothing was kept: the CR ended the last line.
        if (block.front() == '\n') block.remove_prefix(1);
        m_afterCr = false;
    }
    if (m_keptSize > 0 || m_passingOver) {
        // The line begun in earlier blocks takes this block's bytes up to its break.
        const size_t lineBreak = detail::breakAtOrAfter(block, 0);
        const size_t taken = std::min(lineBreak, m_kept.size() - 1 - m_keptSize);
        std::memcpy(m_kept.data() + m_keptSize, block.data(), taken);
        m_keptSize += taken;
        m_passingOver = m_passingOver || lineBreak > taken;
        if (lineBreak == block.size()) return;
        size_t next = lineBreak + 1;
        if (block[lineBreak] == '\r') {
            if (next == block.size()) {
                m_afterCr = true;
            } else if (block[next] == '\n') {
                ++next;
            }
        }
        m_kept[m_keptSize] = '\n';
        m_core->scanLines(std::string_view(m_kept.data(), m_keptSize + 1), false);
        m_keptSize = 0;
        m_passingOver = false;
        block.remove_prefix(next);
    }
    // The whole lines of the block are scanned where they stand.
    if (const size_t lastBreak = detail::lastBreakBefore(block, block.size());
        lastBreak != std::string_view::npos) {
        m_afterCr = block[lastBreak] == '\r' && lastBreak + 1 == block.size();
        m_core->scanLines(block.substr(0, lastBreak + 1), false);
        block.remove_prefix(lastBreak + 1);
    }
    keepIncomplete(block);
}

static_assert(StreamingScan::searchOverlap + 1 == estimatePhrase.text.size());

void StreamingScan::noEstimateLineAfter() {
    // The unfinished line is the scan's own to look at.
    if (estimatePhraseFrom(std::string_view(m_kept.data(), m_keptSize), 0) !=
        std::string_view::npos) {
        return;
    }
    m_core->endEstimateSearch();
}

std::optional<std::string_view> StreamingScan::sectionAppropriate() const {
    return m_core->sectionAppropriate();
}

size_t StreamingScan::bytesWaiting() const { return m_core->bytesWaiting(); }

bool EstimatePhraseSearch::add(std::string_view block) {
    if (m_found || block.empty()) return m_found;
    const size_t reach = estimatePhrase.text.size() - 1;
    // The end of the blocks before and the start of this one hold the text where it stands
    // across them.
    m_joined.assign(m_tail).append(block.substr(0, reach));
    m_found = estimatePhraseFrom(m_joined, 0) != std::string_view::npos ||
              estimatePhraseFrom(block, 0) != std::string_view::npos;
    if (block.size() >= reach) {
        m_tail.assign(block.substr(block.size() - reach));
    } else {
        m_tail.append(block);
        if (m_tail.size() > reach) m_tail.erase(0, m_tail.size() - reach);
    }
    return m_found;
}

void StreamingScan::finish() {
    if (m_finished) return;
    m_finished = true;
    m_core->scanLines(std::string_view(m_kept.data(), m_keptSize), true);
    m_keptSize = 0;
}

// Keeps the start of a line that goes on in the next block, up to the length that lines are
// read to.
void StreamingScan::keepIncomplete(std::string_view start) {
    m_keptSize = std::min(start.size(), m_kept.size() - 1);
    std::memcpy(m_kept.data(), start.data(), m_keptSize);
    m_passingOver = start.size() > m_keptSize;
}

}  // namespace brisel::table
