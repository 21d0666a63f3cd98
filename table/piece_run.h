// SPDX-License-Identifier: GPL-3.0-or-later
// One scan of a listing in pieces, as scanFileInPieces and scanTextInPieces run it: pieces.cpp
// scans the pieces, piece_turns.cpp shares them out among the threads and passes their lines on
// in turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cuts.h"
#include "io/helper_thread.h"
#include "line_list.h"
#include "piece_output.h"
#include "pieces.h"
#include "scan.h"

namespace brisel::table::pieces {

// How much of the listing below a piece's nominal start is searched for its cut: where a listing
// has no cut this early in a piece, the piece before it goes on. Most listings have one within
// the first few kilobytes, which are searched first.
constexpr size_t cutSearchReach = size_t{64} << 10;

// Thrown into a piece's scan to end it: another piece failed, or the listing ended before it.
struct PieceDropped {};
// Thrown into a piece's scan to give the piece back, to be scanned again from its start by
// whichever thread takes it next: the thread is wanted for an earlier piece, or leaves.
struct PieceReturned {};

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

}  // namespace brisel::table::pieces
