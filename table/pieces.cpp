// SPDX-License-Identifier: GPL-3.0-or-later
#include "pieces.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cuts.h"
#include "io/helper_thread.h"
#include "piece_output.h"
#include "scan.h"

namespace brisel::table {
namespace {

// How much of the listing below a piece's nominal start is searched for its cut: where a listing
// has no cut this early in a piece, the piece before it goes on. Most listings have one within
// the first few kilobytes, which are searched first.
constexpr size_t cutSearchReach = size_t{64} << 10;
constexpr size_t firstCutSearchReach = size_t{16} << 10;
// The most threads a scan starts of its own accord: beyond a few, the memory's bandwidth, not
// the processors, sets the pace.
constexpr unsigned maxOwnThreads = 8;
// The most threads that BRISEL_SCAN_THREADS may ask for.
constexpr unsigned maxForcedThreads = 64;
// A helper thread's stack: the scan needs a few kilobytes of it, the sinks that take the lines
// a little more.
constexpr size_t helperStackSize = size_t{256} << 10;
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

// Thrown into a piece's scan to end it: another piece failed, or the listing ended before it.
struct PieceDropped {};
// Thrown into a piece's scan to give the piece back, to be scanned again from its start by
// whichever thread takes it next: the thread is wanted for an earlier piece, or leaves.
struct PieceReturned {};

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

// What a thread of the scan works with: the caller's thread or a helper, and its buffers.
struct Worker {
    Worker(bool isCaller, size_t block)
        : isCaller(isCaller), buffer(block), window(cutLookBack + 1 + cutSearchReach) {}
    bool isCaller;
    std::vector<char> buffer;
    std::vector<char> window;
};

// One scan of a listing in pieces. The listing is split at multiples of the piece size; the
// piece of split k starts at the first cut after it (piece 0 at the start) and runs to the next
// piece's start; a split with no cut close below it has an empty piece. Threads take the splits
// in order, find their cuts and scan their pieces. The piece whose turn it is (all before it
// written) passes its lines on as it goes; the others keep them until then, and wait once they
// hold too many.
//
// Memory that runs short costs threads, not the listing: a helper that cannot start, or whose
// piece runs out of memory, gives its piece back and leaves; the caller, running short, has
// the helpers leave and the finished pieces dropped, and goes on alone. Only a caller short
// of memory with nothing left to drop fails. A piece given back is scanned again from its cut,
// the lines it had passed on skipped.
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
        // What the piece passed on before it was given back.
        PieceProgress passedOn;
    };
    class PieceLines;

    void startHelpers(Worker& worker);
    void helperWork();
    void work(Worker& worker);
    void scanSplit(Worker& worker, size_t split);
    std::optional<size_t> takeSplit(const Worker& worker);
    void giveBack(size_t split);
    bool goOnAlone();
    const Cut* cutOf(size_t split, Worker& worker);
    std::optional<Cut> searchCut(size_t split, std::vector<char>& window);
    bool scanPiece(Worker& worker, size_t split, const Cut& cut, PieceOutput& output);
    bool estimateLineFrom(std::uint64_t offset, std::vector<char>& buffer);
    void finishSplit(size_t split, std::unique_ptr<PieceOutput> output, bool listingEnds);
    void handOver(const Worker& worker, size_t split, PieceOutput& output);
    void passOn(PieceOutput& output);
    void checkStillWanted(const Worker& worker, size_t split) const;
    bool earlierPieceGivenBack(size_t split) const;
    void fail(std::exception_ptr error);
    std::unique_ptr<PieceOutput> newOutput();

    ListingBytes& m_listing;
    LineList& m_table;
    LineList& m_log;
    const RowFactsSink& m_facts;
    // The appropriate model of the section of the last row passed on.
    Text m_appropriate;
    PieceSizes m_sizes;
    const StreamingScan::Nul m_nul;
    const std::uint64_t m_size;
    const bool m_tableHadLines;

    unsigned m_threads = 1;
    bool m_helpersStarted = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Split> m_splits;
    size_t m_nextSplit = 0;
    // Splits given back, to be taken again before the next one.
    std::vector<size_t> m_givenBack;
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
    // The caller ran short of memory and goes on alone: the helpers leave.
    std::atomic<bool> m_alone{false};
    // Helpers started and not yet left.
    unsigned m_helpersWorking = 0;
    // The listing holds no estimate line from here on.
    std::atomic<std::uint64_t> m_noEstimateLineFrom{UINT64_MAX};
    std::exception_ptr m_error;
    std::vector<std::unique_ptr<PieceOutput>> m_spareOutputs;
    // Last, so that the helpers have left before what they use goes.
    std::vector<io::HelperThread> m_helpers;
};

// The table or the log of a piece. The lines that the piece passed on before it was given back
// are skipped.
class PieceRun::PieceLines final : public LineList {
public:
    PieceLines(PieceRun& run, const Worker& worker, size_t split, PieceOutput& output, bool isTable,
               int linesBefore, size_t skipped)
        : m_run(run),
          m_worker(worker),
          m_split(split),
          m_output(output),
          m_bytes(isTable ? output.table : output.log),
          m_lines(isTable ? output.tableLines : output.logLines),
          m_linesBefore(linesBefore),
          m_skipped(skipped) {}

    // Asked once, as the scan starts: a piece scanned again counts as it did the first time, so
    // that it writes the same lines.
    int count() const override { return m_linesBefore + m_lines; }
    // The scan never reads its table back.
    Text get(int) const override { return {}; }
    void append(std::string_view line) override {
        if (m_skipped > 0) {
            --m_skipped;
            return;
        }
        m_bytes.appendLine(line);
        ++m_lines;
        if (m_output.size() >= m_output.nextHandOver) m_run.handOver(m_worker, m_split, m_output);
    }
    void clear() override { throw std::logic_error("a piece's lines cannot be cleared"); }

private:
    PieceRun& m_run;
    const Worker& m_worker;
    size_t m_split;
    PieceOutput& m_output;
    PieceBytes& m_bytes;
    int& m_lines;
    int m_linesBefore;
    size_t m_skipped;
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

// Started once the caller has scanned a first block, by when a listing that can be cut nowhere
// (one without estimate lines) has mostly shown itself: there they would find nothing to do.
// As many start as the system and the memory allow.
void PieceRun::startHelpers(Worker& worker) {
    if (m_helpersStarted || !worker.isCaller) return;
    m_helpersStarted = true;
    {
        std::lock_guard lock(m_mutex);
        if (m_nextSplit >= m_end ||
            std::uint64_t{m_nextSplit} * m_sizes.piece >= m_noEstimateLineFrom) {
            return;
        }
    }
    try {
        m_helpers.reserve(m_threads - 1);
        for (unsigned k = 1; k < m_threads; ++k) {
            {
                std::lock_guard lock(m_mutex);
                ++m_helpersWorking;
            }
            try {
                m_helpers.emplace_back(helperStackSize, [this] { helperWork(); });
            } catch (...) {
                std::lock_guard lock(m_mutex);
                --m_helpersWorking;
                throw;
            }
        }
    } catch (const std::system_error&) {
        // fewer threads do the same work
    } catch (const std::bad_alloc&) {
    }
}

void PieceRun::helperWork() {
    try {
        Worker helper(false, m_sizes.block);
        work(helper);
    } catch (const std::bad_alloc&) {
        // no memory for its buffers: the others do its share
    }
    std::lock_guard lock(m_mutex);
    --m_helpersWorking;
    m_changed.notify_all();
}

void PieceRun::work(Worker& worker) {
    try {
        while (const std::optional<size_t> split = takeSplit(worker)) {
            try {
                scanSplit(worker, *split);
            } catch (const PieceReturned&) {
                giveBack(*split);
                if (!worker.isCaller && m_alone) return;
            } catch (const std::bad_alloc&) {
                giveBack(*split);
                if (!worker.isCaller) return;
                if (!goOnAlone()) throw;
            }
        }
    } catch (const PieceDropped&) {
        // Another thread failed and said why.
    } catch (...) {
        fail(std::current_exception());
    }
}

void PieceRun::scanSplit(Worker& worker, size_t split) {
    const Cut* cut = cutOf(split, worker);
    if (cut == nullptr) {
        finishSplit(split, nullptr, false);
        return;
    }
    std::unique_ptr<PieceOutput> output = newOutput();
    bool listingEnds = false;
    try {
        listingEnds = scanPiece(worker, split, *cut, *output);
    } catch (const PieceDropped&) {
        if (m_failed) throw;
        // The listing ended in an earlier piece: this one writes nothing.
        output.reset();
    }
    finishSplit(split, std::move(output), listingEnds);
    startHelpers(worker);
}

// The next split to scan: one given back first. A helper leaves when there is none, or when the
// caller goes on alone; the caller stays while helpers work, to take what they may give back.
std::optional<size_t> PieceRun::takeSplit(const Worker& worker) {
    std::unique_lock lock(m_mutex);
    const auto allTaken = [this] { return m_nextSplit >= m_end; };
    m_changed.wait(lock, [&] {
        if (m_failed || !m_givenBack.empty()) return true;
        if (!worker.isCaller && m_alone) return true;
        if (allTaken()) return !worker.isCaller || m_helpersWorking == 0;
        return m_pending < m_maxPending;
    });
    if (m_failed || (!worker.isCaller && m_alone)) return std::nullopt;
    while (!m_givenBack.empty()) {
        const auto first = std::min_element(m_givenBack.begin(), m_givenBack.end());
        const size_t split = *first;
        m_givenBack.erase(first);
        if (split >= m_end) continue;
        ++m_pending;
        return split;
    }
    if (allTaken()) return std::nullopt;
    ++m_pending;
    return m_nextSplit++;
}

void PieceRun::giveBack(size_t split) {
    std::lock_guard lock(m_mutex);
    m_splits[split].output.reset();
    m_givenBack.push_back(split);
    --m_pending;
    m_changed.notify_all();
}

// The caller ran short of memory: the helpers leave, giving back their pieces, and the pieces
// that wait for their turn are dropped, to be scanned again when it comes. False when there was
// nothing to let go of: the caller alone needs more memory than there is.
bool PieceRun::goOnAlone() {
    std::unique_lock lock(m_mutex);
    bool letGo = !m_alone && m_helpersWorking > 0;
    m_alone = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_failed || m_helpersWorking == 0; });
    if (m_failed) throw PieceDropped{};
    for (size_t split = m_turn; split < m_end && split < m_nextSplit; ++split) {
        Split& entry = m_splits[split];
        if (entry.stage != Stage::done) continue;
        entry.stage = Stage::notDone;
        entry.output.reset();
        m_givenBack.push_back(split);
        --m_pending;
        letGo = true;
    }
    if (!m_spareOutputs.empty()) letGo = true;
    m_spareOutputs.clear();
    return letGo;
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
            // The room reserved for spares is never outgrown.
            if (m_spareOutputs.size() < m_spareOutputs.capacity())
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
void PieceRun::handOver(const Worker& worker, size_t split, PieceOutput& output) {
    checkStillWanted(worker, split);
    if (m_turn != split) {
        if (output.size() < m_waitingShare) {
            output.nextHandOver = output.size() + m_sizes.handOver;
            return;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return m_failed || m_turn == split || split >= m_end || (!worker.isCaller && m_alone) ||
                   earlierPieceGivenBack(split);
        });
        if (earlierPieceGivenBack(split)) throw PieceReturned{};
        lock.unlock();
        checkStillWanted(worker, split);
    }
    output.count(m_splits[split].passedOn);
    passOn(output);
}

// Passes a piece's lines and facts on. What the table, the log or the facts throw ends the scan.
void PieceRun::passOn(PieceOutput& output) {
    try {
        m_table.appendLines(output.table.view(), output.tableLines);
        m_log.appendLines(output.log.view(), output.logLines);
        size_t at = 0;
        for (size_t index = 0; index < output.factSizes.size(); ++index) {
            RowFacts row = output.factsAt(index, at);
            // A piece after a cut does not know the section of its rows above its first
            // section: theirs is the section of the row before, in the piece before.
            if (row.sectionKnown) m_appropriate.assign(row.appropriateModel);
            row.appropriateModel = m_appropriate;
            row.sectionKnown = true;
            m_facts(row);
        }
        if (output.sectionAppropriate) m_appropriate = *output.sectionAppropriate;
    } catch (...) {
        fail(std::current_exception());
        throw PieceDropped{};
    }
    output.clear(m_sizes.handOver);
}

void PieceRun::checkStillWanted(const Worker& worker, size_t split) const {
    if (m_failed || split >= m_end) throw PieceDropped{};
    if (!worker.isCaller && m_alone) throw PieceReturned{};
}

// Whether a piece before `split` was given back and waits for a thread: a piece that waits for
// its turn gives way to it, as all threads might be waiting.
bool PieceRun::earlierPieceGivenBack(size_t split) const {
    return std::any_of(m_givenBack.begin(), m_givenBack.end(),
                       [split](size_t given) { return given < split; });
}

void PieceRun::fail(std::exception_ptr error) {
    std::lock_guard lock(m_mutex);
    if (!m_error) m_error = std::move(error);
    m_failed = true;
    m_changed.notify_all();
}

std::unique_ptr<PieceOutput> PieceRun::newOutput() {
    std::unique_ptr<PieceOutput> output;
    {
        std::lock_guard lock(m_mutex);
        if (!m_spareOutputs.empty()) {
            output = std::move(m_spareOutputs.back());
            m_spareOutputs.pop_back();
        }
    }
    if (!output) output = std::make_unique<PieceOutput>();
    output->nextHandOver = m_sizes.handOver;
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
