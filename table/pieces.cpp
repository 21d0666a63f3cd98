// SPDX-License-Identifier: GPL-3.0-or-later
#include "pieces.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "piece_run.h"

namespace brisel::table {
namespace pieces {
namespace {

// The first stretch of a cut's search, where most listings have one.
constexpr size_t firstCutSearchReach = size_t{16} << 10;
// The most threads a scan starts of its own accord: beyond a few, the memory's bandwidth, not
// the processors, sets the pace.
constexpr unsigned maxOwnThreads = 8;
// The most threads that BRISEL_SCAN_THREADS may ask for.
constexpr unsigned maxForcedThreads = 64;
// The bytes that rows may hold while they wait for an estimate line before the rest of the
// listing is searched for one; doubled each time one is found ahead. A file is read again for
// that, a text in memory only searched. Low enough that a listing without estimate lines shows
// itself within the first block, before any helper thread starts.
constexpr size_t firstWaitingLimitOfFile = size_t{32} << 10;
constexpr size_t firstWaitingLimitOfText = size_t{1} << 10;

// Threads for a scan, the caller's included, when its sizes name none: one per processor, up
// to eight, unless BRISEL_SCAN_THREADS names a number (tests show a machine of any size so).
unsigned ownThreadCount() {
    static const unsigned count = [] {
        if (const char* forced = std::getenv("BRISEL_SCAN_THREADS")) {
            const std::string_view text(forced);
            unsigned threads = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), threads);
            if (error == std::errc{} && end == text.data() + text.size() && threads >= 1)
                return std::min(threads, maxForcedThreads);
        }
        return std::clamp(std::thread::hardware_concurrency(), 1u, maxOwnThreads);
    }();
    return count;
}

class TextBytes final : public ListingBytes {
public:
    explicit TextBytes(std::string_view text) : m_text(text) {}
    std::uint64_t size() const override { return m_text.size(); }
    std::string_view read(std::uint64_t offset, std::span<char> buffer) override {
        return m_text.substr(std::min<std::uint64_t>(offset, m_text.size()), buffer.size());
    }

private:
    std::string_view m_text;
};

}  // namespace

PieceRun::PieceRun(ListingBytes& listing, LineList& table, LineList& log, const RowFactsSink& facts,
                   const PieceSizes& sizes, StreamingScan::Nul nul)
    : m_listing(listing),
      m_table(table),
      m_log(log),
      m_facts(facts),
      m_sizes(sizes),
      m_nul(nul),
      m_size(listing.size()),
      m_tableHadLines(table.count() > 0) {
    m_sizes.piece = std::max<size_t>(1, m_sizes.piece);
    m_sizes.block = std::max<size_t>(1, m_sizes.block);
    m_sizes.handOver = std::max<size_t>(1, m_sizes.handOver);
    const std::uint64_t piece = m_sizes.piece;
    const auto splits =
        static_cast<size_t>(std::max<std::uint64_t>(1, (m_size + piece - 1) / piece));
    m_splits.resize(splits);
    m_end = splits;
    // The piece at the start has no cut to look for.
    m_splits[0].cutState = CutState::known;
    m_splits[0].cut = Cut{};
}

void PieceRun::run() {
    unsigned threads = m_sizes.threads != 0 ? m_sizes.threads : ownThreadCount();
    threads = static_cast<unsigned>(std::clamp<size_t>(threads, 1, m_splits.size()));
    // Each thread scans one piece and may have finished one more that waits for its turn.
    m_maxPending = size_t{threads} + 1;
    m_waitingShare = m_sizes.waiting / m_maxPending;
    m_threads = threads;
    m_spareOutputs.reserve(m_maxPending + 1);
    m_givenBack.reserve(m_splits.size());
    Worker caller(true, m_sizes.block);
    work(caller);
    for (io::HelperThread& helper : m_helpers) helper.join();
    if (m_error) std::rethrow_exception(m_error);
}

// The cut where the piece of `split` starts, none when it is empty: looked for once, by the
// first thread that needs it, or again by another when that one ran short of memory.
const Cut* PieceRun::cutOf(size_t split, Worker& worker) {
    std::unique_lock lock(m_mutex);
    Split& entry = m_splits[split];
    while (entry.cutState != CutState::known) {
        if (entry.cutState == CutState::unknown) {
            entry.cutState = CutState::looking;
            lock.unlock();
            std::optional<Cut> cut;
            try {
                cut = searchCut(split, worker.window);
            } catch (...) {
                lock.lock();
                entry.cutState = CutState::unknown;
                m_changed.notify_all();
                throw;
            }
            lock.lock();
            entry.cut = std::move(cut);
            entry.cutState = CutState::known;
            m_changed.notify_all();
        } else {
            m_changed.wait(lock, [&] { return m_failed || entry.cutState != CutState::looking; });
            if (m_failed) throw PieceDropped{};
        }
    }
    return entry.cut ? &*entry.cut : nullptr;
}

std::optional<Cut> PieceRun::searchCut(size_t split, std::vector<char>& window) {
    const std::uint64_t splitAt = std::uint64_t{split} * m_sizes.piece;
    if (splitAt >= m_noEstimateLineFrom) return std::nullopt;
    const std::uint64_t start = splitAt - std::min<std::uint64_t>(splitAt, cutLookBack + 1);
    // A cut found in the first part of the window is the one the whole window gives: the lines
    // above it are the same, and an earlier one would lie within the first part too.
    for (const size_t reach : {firstCutSearchReach, cutSearchReach}) {
        const std::uint64_t end = std::min(m_size, splitAt + reach);
        const std::string_view bytes =
            m_listing.read(start, std::span(window).first(static_cast<size_t>(end - start)));
        const std::uint64_t until = std::min(end, splitAt + m_sizes.piece);
        std::optional<Cut> cut =
            findCut(bytes, static_cast<size_t>(splitAt - start), static_cast<size_t>(until - start),
                    start == 0, static_cast<bool>(m_facts));
        if (cut) {
            cut->offset += static_cast<size_t>(start);
            return cut;
        }
        if (end == m_size || until < end) break;
    }
    return std::nullopt;
}

// Scans the piece of `split` into `output`, passing its lines on as they come when it is its
// turn; true when the listing ends in it (at a NUL byte).
bool PieceRun::scanPiece(Worker& worker, size_t split, const Cut& cut, PieceOutput& output) {
    const bool first = split == 0;
    const PieceProgress passedOn = m_splits[split].passedOn;
    PieceLines table(*this, worker, split, output, true, first && m_tableHadLines ? 1 : 0,
                     passedOn.tableLines);
    PieceLines log(*this, worker, split, output, false, 0, passedOn.logLines);
    RowFactsSink facts;
    if (m_facts) {
        facts = [&output, skipped = passedOn.facts](const RowFacts& row) mutable {
            if (skipped > 0) {
                --skipped;
            } else {
                output.keep(row);
            }
        };
    }
    StreamingScan scan(table, log, std::move(facts), first ? nullptr : &cut, m_nul);
    std::uint64_t at = cut.offset;
    // The piece ends at the first cut of a later split; until that is known, it goes on at least
    // to that split.
    size_t nextSplit = split + 1;
    std::optional<std::uint64_t> end;
    size_t waitingLimit =
        m_nul == StreamingScan::Nul::isText ? firstWaitingLimitOfText : firstWaitingLimitOfFile;
    bool lookingAhead = true;
    while (true) {
        const std::uint64_t limit =
            end ? *end
                : (nextSplit < m_splits.size() ? std::uint64_t{nextSplit} * m_sizes.piece : m_size);
        if (at >= limit) {
            if (end || nextSplit >= m_splits.size()) break;
            if (const Cut* next = cutOf(nextSplit, worker)) {
                end = next->offset;
            } else {
                ++nextSplit;
            }
            continue;
        }
        checkStillWanted(worker, split);
        const std::string_view block =
            m_listing.read(at, std::span(worker.buffer)
                                   .first(static_cast<size_t>(
                                       std::min<std::uint64_t>(worker.buffer.size(), limit - at))));
        if (block.empty()) break;
        scan.add(block);
        at += block.size();
        if (scan.ended()) break;
        if (lookingAhead && scan.bytesWaiting() > waitingLimit) {
            // Rows wait for an estimate line: when none follows, they are dropped at once.
            const std::uint64_t from =
                at - std::min<std::uint64_t>(at, StreamingScan::searchOverlap);
            if (estimateLineFrom(from, worker.buffer)) {
                waitingLimit *= 2;
            } else {
                scan.noEstimateLineAfter();
                // Nor can any later piece start at a cut, which needs an estimate line.
                m_noEstimateLineFrom = std::min<std::uint64_t>(m_noEstimateLineFrom, from);
                lookingAhead = false;
            }
        }
        startHelpers(worker);
    }
    scan.finish();
    if (const auto appropriate = scan.sectionAppropriate()) {
        output.sectionAppropriate = Text(*appropriate);
    }
    return scan.ended();
}

// Whether the listing holds the text of an estimate line from `offset` on.
bool PieceRun::estimateLineFrom(std::uint64_t offset, std::vector<char>& buffer) {
    EstimatePhraseSearch search;
    while (offset < m_size) {
        const std::string_view bytes = m_listing.read(offset, buffer);
        if (bytes.empty()) break;
        if (search.add(bytes)) return true;
        offset += bytes.size();
    }
    return false;
}

}  // namespace pieces

void scanFileInPieces(ListingBytes& listing, LineList& table, LineList& log,
                      const RowFactsSink& facts, const PieceSizes& sizes) {
    pieces::PieceRun(listing, table, log, facts, sizes, StreamingScan::Nul::endsListing).run();
}

void scanTextInPieces(std::string_view listing, LineList& table, LineList& log,
                      const RowFactsSink& facts, const PieceSizes& sizes) {
    pieces::TextBytes bytes(listing);
    pieces::PieceRun(bytes, table, log, facts, sizes, StreamingScan::Nul::isText).run();
}

}  // namespace brisel::table
