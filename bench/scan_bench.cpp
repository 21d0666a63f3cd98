// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the table builder alone, on listings already in memory.
#include <benchmark/benchmark.h>

#include "listings.h"
#include "table/line_ends.h"
#include "table/scan.h"

namespace {

using brisel::table::TextLineList;

const std::string& realistic() {
    static const std::string listing = brisel::bench::realisticListing(100u << 20);
    return listing;
}

const std::string& pathological() {
    static const std::string listing = brisel::bench::pathologicalListing(1'000'000);
    return listing;
}

void scanListing(benchmark::State& state, const std::string& listing) {
    for (auto _ : state) {
        TextLineList table, log;
        brisel::table::scan(listing, table, log);
        benchmark::DoNotOptimize(table.text().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing.size()));
    state.counters["MB"] = static_cast<double>(listing.size()) / 1e6;
}

void BM_ScanRealistic(benchmark::State& state) { scanListing(state, realistic()); }
void BM_ScanPathological(benchmark::State& state) { scanListing(state, pathological()); }

void BM_LoadLineEnds(benchmark::State& state) {
    // The same listing with LF line ends, so that every break is rewritten.
    std::string listing = realistic();
    std::erase(listing, '\r');
    for (auto _ : state) {
        benchmark::DoNotOptimize(brisel::table::listingFromFileBytes(listing).data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing.size()));
}

BENCHMARK(BM_ScanRealistic)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanPathological)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadLineEnds)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
