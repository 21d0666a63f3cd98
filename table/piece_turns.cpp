// SPDX-License-Identifier: GPL-3.0-or-later
// The threads of a scan in pieces and the pieces' turns: who scans which piece, what a thread
// short of memory gives back, and the lines passed on in order.
#include <algorithm>
#include <new>
#include <system_error>

#include "piece_run.h"

namespace brisel::table::pieces {
namespace {

// A helper thread's stack: the scan needs a few kilobytes of it, the sinks that take the lines
// a little more.
constexpr size_t helperStackSize = size_t{256} << 10;

}  // namespace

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

}  // namespace brisel::table::pieces
