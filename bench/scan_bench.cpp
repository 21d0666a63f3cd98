// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the table builder alone, on listings already in memory: MB/s and the time per
// row of the table, for the realistic, the dense, the whole-runs and the pathological listing;
// in one pass, block by block as brisel-table reads a pipe, and in pieces on every processor as
// the window scans a large listing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "listings.h"
#include "table/line_ends.h"
#include "table/pieces.h"
#include "table/scan.h"

namespace {

using brisel::bench::Shape;
using brisel::table::TextLineList;

const std::string& realistic() {
    static const std::string listing = brisel::bench::realisticListing(100u << 20);
    return listing;
}

const std::string& dense() {
    static const std::string listing = brisel::bench::realisticListing(100u << 20, Shape::dense);
    return listing;
}

const std::string& wholeRuns() {
    static const std::string listing =
        brisel::bench::realisticListing(100u << 20, Shape::wholeRuns);
    return listing;
}

const std::string& pathological() {
    static const std::string listing = brisel::bench::pathologicalListing(1'000'000);
    return listing;
}

// Sets the figures of a benchmark that went through `listing` once per iteration.
void countListing(benchmark::State& state, const std::string& listing) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing.size()));
    state.counters["MB"] = static_cast<double>(listing.size()) / 1e6;
    static std::map<const std::string*, size_t> rowsOf;
    if (!rowsOf.contains(&listing)) rowsOf[&listing] = brisel::bench::estimateRows(listing);
    const auto rows = static_cast<double>(rowsOf[&listing]);
    state.counters["rows"] = rows;
    // Seconds per row: the time of an iteration over the rows of the listing.
    state.counters["s_per_row"] = benchmark::Counter(
        rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The table and the log of every benchmark here, which keep their room from one run to the next:
// the figures are the scan's, not those of the system handing out fresh memory for a growing
// table.
TextLineList scanTable, scanLog;

void scanListing(benchmark::State& state, const std::string& listing) {
    for (auto _ : state) {
        scanTable.clear();
        scanLog.clear();
        brisel::table::scan(listing, scanTable, scanLog);
        benchmark::DoNotOptimize(scanTable.text().data());
    }
    countListing(state, listing);
}

// The converter's scan: the listing copied a block at a time into one buffer, as reading a file
// puts it there, the table passed on as it grows.
void streamListing(benchmark::State& state, const std::string& listing) {
    std::vector<char> block(size_t{128} << 10);
    for (auto _ : state) {
        scanTable.clear();
        scanLog.clear();
        brisel::table::StreamingScan scan(scanTable, scanLog);
        for (std::string_view rest = listing; !rest.empty();) {
            const size_t count = std::min(block.size(), rest.size());
            std::memcpy(block.data(), rest.data(), count);
            scan.add(std::string_view(block.data(), count));
            rest.remove_prefix(count);
        }
        scan.finish();
        benchmark::DoNotOptimize(scanTable.text().data());
    }
    countListing(state, listing);
}

// The window's scan of a large listing: in pieces, on every processor.
void scanInPieces(benchmark::State& state, const std::string& listing) {
    for (auto _ : state) {
        scanTable.clear();
        scanLog.clear();
        brisel::table::scanTextInPieces(listing, scanTable, scanLog);
        benchmark::DoNotOptimize(scanTable.text().data());
    }
    countListing(state, listing);
}

void BM_ScanRealistic(benchmark::State& state) { scanListing(state, realistic()); }
void BM_ScanDense(benchmark::State& state) { scanListing(state, dense()); }
void BM_ScanWholeRuns(benchmark::State& state) { scanListing(state, wholeRuns()); }
void BM_ScanPathological(benchmark::State& state) { scanListing(state, pathological()); }
void BM_StreamRealistic(benchmark::State& state) { streamListing(state, realistic()); }
void BM_StreamDense(benchmark::State& state) { streamListing(state, dense()); }
void BM_StreamWholeRuns(benchmark::State& state) { streamListing(state, wholeRuns()); }
void BM_StreamPathological(benchmark::State& state) { streamListing(state, pathological()); }
void BM_PiecesRealistic(benchmark::State& state) { scanInPieces(state, realistic()); }
void BM_PiecesDense(benchmark::State& state) { scanInPieces(state, dense()); }
void BM_PiecesWholeRuns(benchmark::State& state) { scanInPieces(state, wholeRuns()); }
void BM_PiecesPathological(benchmark::State& state) { scanInPieces(state, pathological()); }

void BM_LoadLineEnds(benchmark::State& state) {
    // The same listing with LF line ends, so that every break is rewritten. It is taken a piece
    // at a time, as the window reads a file, so that the figure is the rule's and not that of
    // the system handing out fresh memory for a whole copy.
    std::string listing = realistic();
    std::erase(listing, '\r');
    constexpr size_t pieceSize = size_t{1} << 20;
    for (auto _ : state) {
        for (size_t at = 0; at < listing.size(); at += pieceSize) {
            const std::string piece = brisel::table::listingFromFileBytes(
                std::string_view(listing).substr(at, pieceSize));
            benchmark::DoNotOptimize(piece.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing.size()));
    state.counters["MB"] = static_cast<double>(listing.size()) / 1e6;
}

// The fastest of several runs: on a shared machine the others carry other people's work.
double fastest(const std::vector<double>& runs) {
    return *std::min_element(runs.begin(), runs.end());
}

BENCHMARK(BM_ScanRealistic)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ScanDense)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ScanWholeRuns)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ScanPathological)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_StreamRealistic)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_StreamDense)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_StreamWholeRuns)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_StreamPathological)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
// Several threads: the time that counts is the wall clock's.
BENCHMARK(BM_PiecesRealistic)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_PiecesDense)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_PiecesWholeRuns)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_PiecesPathological)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LoadLineEnds)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
