// SPDX-License-Identifier: GPL-3.0-or-later
// The whole brisel-table process on a 100 MB listing, timed side by side with `wc -l` and `cat`
// on the same file in the same run: absolute times drift on shared machines, the ratio does not.
// Each program's fastest run counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "listings.h"

namespace {

namespace fs = std::filesystem;

const fs::path& listingFile() {
    static const fs::path path = [] {
        const fs::path file = fs::temp_directory_path() / "brisel-bench-100mb.txt";
        const std::string listing = brisel::bench::realisticListing(100u << 20);
        std::ofstream(file, std::ios::binary).write(listing.data(),
                                                    static_cast<std::streamsize>(listing.size()));
        return file;
    }();
    return path;
}

double secondsOf(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `program` run on the listing file, its output thrown away.
std::string commandOnListing(std::string_view program) {
    std::string command(program);
    command += " '";
    command += listingFile().string();
    command += "' > /dev/null";
    return command;
}

void BM_ConverterBesideWcAndCat(benchmark::State& state) {
    const std::string converter = commandOnListing(BRISEL_TABLE_PATH);
    const std::string wc = commandOnListing("wc -l");
    const std::string cat = commandOnListing("cat");
    secondsOf(cat);  // the file into the page cache
    // The fastest of the runs: on a shared machine the others carry other people's work.
    double converterSeconds = 1e9, wcSeconds = 1e9, catSeconds = 1e9;
    for (auto _ : state) {
        converterSeconds = std::min(converterSeconds, secondsOf(converter));
        wcSeconds = std::min(wcSeconds, secondsOf(wc));
        catSeconds = std::min(catSeconds, secondsOf(cat));
    }
    state.counters["brisel_ms"] = converterSeconds * 1e3;
    state.counters["wc_ms"] = wcSeconds * 1e3;
    state.counters["cat_ms"] = catSeconds * 1e3;
    state.counters["brisel_per_wc"] = converterSeconds / wcSeconds;
    state.counters["MB"] = static_cast<double>(fs::file_size(listingFile())) / 1e6;
}

BENCHMARK(BM_ConverterBesideWcAndCat)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
