// SPDX-License-Identifier: GPL-3.0-or-later
// The typed results and their exports for a study of 1,000 listings, one analysis run each:
// reading the 1,000 tables, and writing the combined workbook and CSV. Also what the results
// window spends on each rebuild for a 100 MB listing: the scan that tells each row's model and
// M(t+1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "listings.h"
#include "results/writers.h"
#include "table/convert.h"
#include "table/scan.h"

namespace {

using brisel::results::NamedResults;

constexpr std::size_t listingCount = 1000;

// The tables of 1,000 listings: a realistic listing cut before each page break, where each run
// of the analysis begins.
const std::vector<std::string>& tables() {
    static const std::vector<std::string> all = [] {
        const std::string listing = brisel::bench::realisticListing(listingCount * 16'000);
        std::vector<std::string> out;
        std::size_t start = 0;
        while (out.size() < listingCount) {
            const std::size_t next = listing.find('\f', start + 1);
            if (next == std::string::npos) break;
            out.push_back(brisel::table::convertListing(listing.substr(start, next - start)).table);
            start = next;
        }
        return out;
    }();
    return all;
}

const std::vector<NamedResults>& runs() {
    static const std::vector<NamedResults> all = [] {
        std::vector<NamedResults> out;
        for (const std::string& table : tables()) {
            char name[32];
            std::snprintf(name, sizeof name, "grid-%04zu", out.size() + 1);
            out.push_back({name, brisel::results::readTable(table)});
        }
        return out;
    }();
    return all;
}

void countRows(benchmark::State& state) {
    std::size_t rows = 0;
    for (const NamedResults& run : runs()) rows += run.results.rows.size();
    state.counters["listings"] = static_cast<double>(runs().size());
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ReadTables(benchmark::State& state) {
    std::size_t bytes = 0;
    for (const std::string& table : tables()) bytes += table.size();
    for (auto _ : state) {
        for (const std::string& table : tables()) {
            benchmark::DoNotOptimize(brisel::results::readTable(table));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    countRows(state);
}

void BM_CombinedWorkbook(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = brisel::results::workbookBytes(runs());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    countRows(state);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

void BM_CombinedCsv(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = brisel::results::csvBytes(runs());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    countRows(state);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

// The listing's own scan with each row's facts, beside the same scan without them.
void BM_ListingRows(benchmark::State& state) {
    static const std::string listing = brisel::bench::realisticListing(100'000'000);
    std::size_t rows = 0;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            rows = brisel::results::listingRows(listing).size();
        } else {
            brisel::table::TextLineList table, log;
            brisel::table::scan(listing, table, log);
            benchmark::DoNotOptimize(table.text().data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing.size()));
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_ReadTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombinedWorkbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombinedCsv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
