// SPDX-License-Identifier: GPL-3.0-or-later
// The whole brisel-table process on listings of 100 MB (realistic, dense and pathological), timed
// side by side with `wc -l` and `cat` on the same file in the same run: absolute times drift on
// shared machines, the ratio does not. Each program's fastest run counts. Also the peak memory
// (resident set) of the brisel-table process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "listings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using brisel::bench::Shape;

enum class Kind { realistic, dense, pathological };

const fs::path& listingFile(Kind kind) {
    static const fs::path folder = fs::temp_directory_path();
    static const fs::path paths[] = {
        folder / "brisel-bench-100mb.txt",
        folder / "brisel-bench-dense-100mb.txt",
        folder / "brisel-bench-pathological-100mb.txt",
    };
    static bool written[3] = {};
    const auto index = static_cast<size_t>(kind);
    if (!written[index]) {
        constexpr size_t size = size_t{100} << 20;
        const bool ok =
            kind == Kind::pathological
                ? brisel::bench::writePathologicalListing(paths[index], size)
                : brisel::bench::writeRealisticListing(
                      paths[index], size, kind == Kind::dense ? Shape::dense : Shape::realistic);
        if (!ok) std::fprintf(stderr, "cannot write %s\n", paths[index].c_str());
        written[index] = true;
    }
    return paths[index];
}

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
};

// Runs `program` with `args`, its standard output thrown away; its wall time and peak memory.
Run run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    Run result;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
    } else {
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "failed: %s\n", argv[0]);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

void BM_ConverterBesideWcAndCat(benchmark::State& state, Kind kind) {
    const std::string file = listingFile(kind).string();
    run({"cat", file});  // the file into the page cache
    // The fastest of the runs: on a shared machine the others carry other people's work.
    double converterSeconds = 1e9, wcSeconds = 1e9, catSeconds = 1e9, peak = 0;
    for (auto _ : state) {
        const Run converter = run({BRISEL_TABLE_PATH, file});
        converterSeconds = std::min(converterSeconds, converter.seconds);
        peak = std::max(peak, converter.peakMegabytes);
        wcSeconds = std::min(wcSeconds, run({"wc", "-l", file}).seconds);
        catSeconds = std::min(catSeconds, run({"cat", file}).seconds);
    }
    const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
    state.counters["brisel_ms"] = converterSeconds * 1e3;
    state.counters["wc_ms"] = wcSeconds * 1e3;
    state.counters["cat_ms"] = catSeconds * 1e3;
    state.counters["brisel_per_wc"] = converterSeconds / wcSeconds;
    state.counters["brisel_MB_per_s"] = megabytes / converterSeconds;
    state.counters["peak_MiB"] = peak;
    state.counters["MB"] = megabytes;
    if (kind != Kind::pathological) {
        std::ifstream in(file, std::ios::binary);
        const std::string listing{std::istreambuf_iterator<char>(in), {}};
        const auto rows = static_cast<double>(brisel::bench::estimateRows(listing));
        state.counters["rows"] = rows;
        state.counters["brisel_ns_per_row"] = converterSeconds * 1e9 / rows;
    }
}

BENCHMARK_CAPTURE(BM_ConverterBesideWcAndCat, Realistic, Kind::realistic)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(BM_ConverterBesideWcAndCat, Dense, Kind::dense)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(BM_ConverterBesideWcAndCat, Pathological, Kind::pathological)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
