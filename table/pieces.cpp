// SPDX-License-Identifier: GPL-3.0-or-later
#include "pieces.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cuts.h"
#include "portable.h"
#include "scan.h"

namespace brisel::table {
namespace {

// How much of the listing below a piece's nominal start is searched for its cut: where a listing
// has no cut this early in a piece, the piece before it goes on. Most listings have one within
// the first few kilobytes, which are searched first.
constexpr size_t cutSearchReach = size_t{64} << 10;
constexpr size_t firstCutSearchReach = size_t{16} << 10;
// The most threads a scan starts of its own accord.
constexpr unsigned maxOwnThreads = 8;
// The bytes of table and log that a piece passes on at a time once it is its turn.
constexpr size_t handOverSize = size_t{64} << 10;
// The bytes that rows may hold while they wait for an estimate line before the rest of the
// listing is searched for one; doubled each time one is found ahead. A file is read again for
// that, a text in memory only searched. Low enough that a listing without estimate lines shows
// itself within the first block, before any helper thread starts.
constexpr size_t firstWaitingLimitOfFile = size_t{32} << 10;
constexpr size_t firstWaitingLimitOfText = size_t{1} << 10;

// Thrown into a piece's scan to end it: another piece failed, or the listing ended before it.
struct PieceDropped {};

// Bytes that grow at their end, a line at a time, without the checks a string makes for each
// piece appended.
class Bytes {
public:
    static constexpr size_t firstRoom = size_t{1} << 20;

    size_t size() const { return m_size; }
    std::string_view view() const { return {m_data.get(), m_size}; }
    // Appends `line` and CR LF.
    void appendLine(std::string_view line) {
        const size_t size = m_size + line.size() + 2;
        if (size > m_capacity) grow(size);
        char* out = m_data.get() + m_size;
        if (!line.empty()) std::memcpy(out, line.data(), line.size());
        out[line.size()] = '\r';
        out[line.size() + 1] = '\n';
        m_size = size;
    }
    void clear() { m_size = 0; }

private:
    void grow(size_t size) {
        // Room that is never written costs no memory: a piece's lines mostly fit the first room
        // asked for, and are not copied from one room to the next as they grow.
        m_capacity = std::max({size, 2 * m_capacity, firstRoom});
        auto data = portable::uninitializedChars(m_capacity);
        if (m_size > 0) std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
    }

    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// What a piece writes, kept until it is its turn: lines each followed by CR LF, and the facts of
// its rows, their three texts one after the other.
struct PieceOutput {
    Bytes table;
    int tableLines = 0;
    Bytes log;
    int logLines = 0;
    std::string facts;
    std::vector<std::array<size_t, 3>> factSizes;
    // The size at which the piece next asks whether it may pass its lines on.
    size_t nextHandOver = handOverSize;

    size_t size() const { return table.size() + log.size() + facts.size(); }
    void keep(const RowFacts& row) {
        facts.append(row.row).append(row.model).append(row.animalsCaptured);
        factSizes.push_back({row.row.size(), row.model.size(), row.animalsCaptured.size()});
    }
    void clear() {
        table.clear();
        log.clear();
        tableLines = logLines = 0;
        facts.clear();
        factSizes.clear();
        nextHandOver = handOverSize;
    }
};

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

// One scan of a listing in pieces. The listing is split at multiples of the piece size; the
// piece of split k starts at the first cut after it (piece 0 at the start) and runs to the next
// piece's start; a split with no cut close below it has an empty piece. Threads take the splits
// in order, find their cuts and scan their pieces. The piece whose turn it is (all before it
// written) passes its lines on as it goes; the others keep them until then, and wait once they
// hold too many.
class PieceRun {
public:
    PieceRun(ListingBytes& listing, LineList& table, LineList& log, const RowFactsSink& facts,
             const PieceSizes& sizes, StreamingScan::Nul nul);
    void run();

private:
    enum class CutState { unknown, looking, known };
    enum class Stage { notDone, done, empty };
    struct Split {
        CutState cutState = CutState::unknown;
        std::optional<Cut> cut;
        Stage stage = Stage::notDone;
        std::unique_ptr<PieceOutput> output;
    };
    class PieceLines;

    void startHelpers();
    void work();
    std::optional<size_t> takeSplit();
    const Cut* cutOf(size_t split, std::vector<char>& window);
    std::optional<Cut> searchCut(size_t split, std::vector<char>& window);
    bool scanPiece(size_t split, const Cut& cut, PieceOutput& output, std::vector<char>& buffer,
                   std::vector<char>& window);
    bool estimateLineFrom(std::uint64_t offset, std::vector<char>& buffer);
    void finishSplit(size_t split, std::unique_ptr<PieceOutput> output, bool listingEnds);
    void handOver(size_t split, PieceOutput& output);
    void passOn(PieceOutput& output);
    void checkStillWanted(size_t split) const;
    std::unique_ptr<PieceOutput> newOutput();

    ListingBytes& m_listing;
    LineList& m_table;
    LineList& m_log;
    const RowFactsSink& m_facts;
    PieceSizes m_sizes;
    const StreamingScan::Nul m_nul;
    const std::uint64_t m_size;
    const bool m_tableHadLines;

    unsigned m_threads = 1;
    std::thread::id m_caller;
    bool m_helpersStarted = false;
    std::vector<std::thread> m_helpers;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Split> m_splits;
    size_t m_nextSplit = 0;
    // Splits taken whose lines are not yet passed on.
    size_t m_pending = 0;
    size_t m_maxPending = 1;
    // The bytes that a piece may hold while it is not its turn.
    size_t m_waitingShare = 0;
    // The first split whose lines are not yet all passed on: its piece's turn.
    std::atomic<size_t> m_turn{0};
    // A thread passes on the lines of done pieces, in turn.
    bool m_passingOn = false;
    // Splits from here on lie after the end of the listing (a NUL byte).
    std::atomic<size_t> m_end;
    std::atomic<bool> m_failed{false};
    // The listing holds no estimate line from here on.
    std::atomic<std::uint64_t> m_noEstimateLineFrom{UINT64_MAX};
    std::exception_ptr m_error;
    std::vector<std::unique_ptr<PieceOutput>> m_spareOutputs;
};

// The table or the log of a piece.
class PieceRun::PieceLines final : public LineList {
public:
    PieceLines(PieceRun& run, size_t split, PieceOutput& output, bool isTable, int linesBefore)
        : m_run(run),
          m_split(split),
          m_output(output),
          m_bytes(isTable ? output.table : output.log),
          m_lines(isTable ? output.tableLines : output.logLines),
          m_linesBefore(linesBefore) {}

    int count() const override { return m_linesBefore + m_lines; }
    // The scan never reads its table back.
    Text get(int) const override { return {}; }
    void append(std::string_view line) override {
        m_bytes.appendLine(line);
        ++m_lines;
        if (m_output.size() >= m_output.nextHandOver) m_run.handOver(m_split, m_output);
    }
    void clear() override { throw std::logic_error("a piece's lines cannot be cleared"); }

private:
    PieceRun& m_run;
    size_t m_split;
    PieceOutput& m_output;
    Bytes& m_bytes;
    int& m_lines;
    int m_linesBefore;
};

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
    // Beyond a few threads the memory's bandwidth, not the processors, sets the pace.
    unsigned threads = m_sizes.threads != 0
                           ? m_sizes.threads
                           : std::min(std::thread::hardware_concurrency(), maxOwnThreads);
    threads = static_cast<unsigned>(std::clamp<size_t>(threads, 1, m_splits.size()));
    // Each thread scans one piece and may have finished one more that waits for its turn.
    m_maxPending = size_t{threads} + 1;
    m_waitingShare = m_sizes.waiting / m_maxPending;
    m_threads = threads;
    m_caller = std::this_thread::get_id();
    work();
    for (std::thread& helper : m_helpers) helper.join();
    if (m_error) std::rethrow_exception(m_error);
}

// Started once the caller has scanned a first block, by when a listing that can be cut nowhere
// (one without estimate lines) has mostly shown itself: there they would find nothing to do.
void PieceRun::startHelpers() {
    if (m_helpersStarted || std::this_thread::get_id() != m_caller) return;
    m_helpersStarted = true;
    {
        std::lock_guard lock(m_mutex);
        if (m_nextSplit >= m_end ||
            std::uint64_t{m_nextSplit} * m_sizes.piece >= m_noEstimateLineFrom) {
            return;
        }
    }
    for (unsigned k = 1; k < m_threads; ++k) {
        try {
            m_helpers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
}

void PieceRun::work() {
    std::vector<char> buffer(m_sizes.block);
    std::vector<char> window;
    try {
        while (const std::optional<size_t> split = takeSplit()) {
            const Cut* cut = cutOf(*split, window);
            if (cut == nullptr) {
                finishSplit(*split, nullptr, false);
                continue;
            }
            std::unique_ptr<PieceOutput> output = newOutput();
            bool listingEnds = false;
            try {
                listingEnds = scanPiece(*split, *cut, *output, buffer, window);
            } catch (const PieceDropped&) {
                if (m_failed) return;
                // The listing ended in an earlier piece: this one writes nothing.
                output.reset();
            }
            finishSplit(*split, std::move(output), listingEnds);
            startHelpers();
        }
    } catch (const PieceDropped&) {
        // Another thread failed and said why.
    } catch (...) {
        std::lock_guard lock(m_mutex);
        if (!m_error) m_error = std::current_exception();
        m_failed = true;
        m_changed.notify_all();
    }
}

std::optional<size_t> PieceRun::takeSplit() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock,
                   [this] { return m_failed || m_nextSplit >= m_end || m_pending < m_maxPending; });
    if (m_failed || m_nextSplit >= m_end) return std::nullopt;
    ++m_pending;
    return m_nextSplit++;
}

// The cut where the piece of `split` starts, none when it is empty: looked for once, by the
// first thread that needs it.
const Cut* PieceRun::cutOf(size_t split, std::vector<char>& window) {
    std::unique_lock lock(m_mutex);
    Split& entry = m_splits[split];
    if (entry.cutState == CutState::unknown) {
        entry.cutState = CutState::looking;
        lock.unlock();
        std::optional<Cut> cut = searchCut(split, window);
        lock.lock();
        entry.cut = std::move(cut);
        entry.cutState = CutState::known;
        m_changed.notify_all();
    } else {
        m_changed.wait(lock, [&] { return m_failed || entry.cutState == CutState::known; });
        if (m_failed) throw PieceDropped{};
    }
    return entry.cut ? &*entry.cut : nullptr;
}

std::optional<Cut> PieceRun::searchCut(size_t split, std::vector<char>& window) {
    const std::uint64_t splitAt = std::uint64_t{split} * m_sizes.piece;
    if (splitAt >= m_noEstimateLineFrom) return std::nullopt;
    const std::uint64_t start = splitAt - std::min<std::uint64_t>(splitAt, cutLookBack + 1);
    window.resize(cutLookBack + 1 + cutSearchReach);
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
bool PieceRun::scanPiece(size_t split, const Cut& cut, PieceOutput& output,
                         std::vector<char>& buffer, std::vector<char>& window) {
    const bool first = split == 0;
    PieceLines table(*this, split, output, true, first && m_tableHadLines ? 1 : 0);
    PieceLines log(*this, split, output, false, 0);
    RowFactsSink facts;
    if (m_facts) facts = [&output](const RowFacts& row) { output.keep(row); };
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
            if (const Cut* next = cutOf(nextSplit, window)) {
                end = next->offset;
            } else {
                ++nextSplit;
            }
            continue;
        }
        checkStillWanted(split);
        const std::string_view block = m_listing.read(
            at, std::span(buffer).first(
                    static_cast<size_t>(std::min<std::uint64_t>(buffer.size(), limit - at))));
        if (block.empty()) break;
        scan.add(block);
        at += block.size();
        if (scan.ended()) break;
        if (lookingAhead && scan.bytesWaiting() > waitingLimit) {
            // Rows wait for an estimate line: when none follows, they are dropped at once.
            const std::uint64_t from =
                at - std::min<std::uint64_t>(at, StreamingScan::searchOverlap);
            if (estimateLineFrom(from, buffer)) {
                waitingLimit *= 2;
            } else {
                scan.noEstimateLineAfter();
                // Nor can any later piece start at a cut, which needs an estimate line.
                m_noEstimateLineFrom = std::min<std::uint64_t>(m_noEstimateLineFrom, from);
                lookingAhead = false;
            }
        }
        startHelpers();
    }
    scan.finish();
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

// A split's piece is done: its lines, and those of the done pieces after it, are passed on when
// it is its turn.
void PieceRun::finishSplit(size_t split, std::unique_ptr<PieceOutput> output, bool listingEnds) {
    std::unique_lock lock(m_mutex);
    if (listingEnds) m_end = std::min<size_t>(m_end, split + 1);
    Split& entry = m_splits[split];
    entry.stage = output ? Stage::done : Stage::empty;
    entry.output = std::move(output);
    if (entry.stage == Stage::empty) --m_pending;
    m_changed.notify_all();
    // One thread at a time passes on the lines of done pieces.
    if (m_passingOn) return;
    m_passingOn = true;
    while (m_turn < m_end) {
        Split& next = m_splits[m_turn];
        if (next.stage == Stage::notDone) break;
        if (next.stage == Stage::done) {
            std::unique_ptr<PieceOutput> lines = std::move(next.output);
            lock.unlock();
            passOn(*lines);
            lock.lock();
            m_spareOutputs.push_back(std::move(lines));
            --m_pending;
        }
        m_turn = m_turn + 1;
        m_changed.notify_all();
    }
    m_passingOn = false;
}

// Asked by a piece's lines as they grow: passes them on when it is the piece's turn, and
// otherwise keeps them, waiting for the turn once they are too many.
void PieceRun::handOver(size_t split, PieceOutput& output) {
    checkStillWanted(split);
    if (m_turn != split) {
        if (output.size() < m_waitingShare) {
            output.nextHandOver = output.size() + handOverSize;
            return;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || m_turn == split || split >= m_end; });
        lock.unlock();
        checkStillWanted(split);
    }
    passOn(output);
}

void PieceRun::passOn(PieceOutput& output) {
    m_table.appendLines(output.table.view(), output.tableLines);
    m_log.appendLines(output.log.view(), output.logLines);
    std::string_view facts = output.facts;
    for (const auto& [row, model, animalsCaptured] : output.factSizes) {
        m_facts(RowFacts{facts.substr(0, row), facts.substr(row, model),
                         facts.substr(row + model, animalsCaptured)});
        facts.remove_prefix(row + model + animalsCaptured);
    }
    output.clear();
}

void PieceRun::checkStillWanted(size_t split) const {
    if (m_failed || split >= m_end) throw PieceDropped{};
}

std::unique_ptr<PieceOutput> PieceRun::newOutput() {
    std::lock_guard lock(m_mutex);
    if (m_spareOutputs.empty()) return std::make_unique<PieceOutput>();
    std::unique_ptr<PieceOutput> output = std::move(m_spareOutputs.back());
    m_spareOutputs.pop_back();
    return output;
}

}  // namespace

void scanFileInPieces(ListingBytes& listing, LineList& table, LineList& log,
                      const RowFactsSink& facts, const PieceSizes& sizes) {
    PieceRun(listing, table, log, facts, sizes, StreamingScan::Nul::endsListing).run();
}

void scanTextInPieces(std::string_view listing, LineList& table, LineList& log,
                      const RowFactsSink& facts, const PieceSizes& sizes) {
    TextBytes bytes(listing);
    PieceRun(bytes, table, log, facts, sizes, StreamingScan::Nul::isText).run();
}

}  // namespace brisel::table
