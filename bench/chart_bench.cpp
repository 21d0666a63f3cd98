// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-chart on the two shapes of large chart: 10,000 model-selection sections (the example
// listing repeated) and 100,000 estimate rows in one section, to SVG and to PDF. Each run is the
// whole process, its time and its peak memory (resident set) as the system reports them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times a separately started chart program on generated listings. Each benchmark asks for its
// listing, which is written to the temporary folder on first use and shared by later benchmarks in
// the same process. It then forks the program once an iteration and hands the measured wall time
// to the benchmark library as manual time. The enumerators double as indices into the path and
// flag arrays, so all three must keep the same order.
enum class Kind { sections, rows };

const fs::path& listingFile(Kind kind) {
    static const fs::path folder = fs::temp_directory_path();
    static const fs::path paths[] = {folder / "brisel-bench-chart-sections.txt",
                                     folder / "brisel-bench-chart-rows.txt"};
    static bool written[2] = {};
    const auto index = static_cast<std::size_t>(kind);
    if (!written[index]) {
        std::ofstream out(paths[index], std::ios::binary);
        if (kind == Kind::sections) {
            std::ifstream in(BRISEL_EXAMPLE, std::ios::binary);
            const std::string example{std::istreambuf_iterator<char>(in), {}};
            for (int section = 0; section < 10000; ++section) out << example;
        } else {
            // The estimate cycles through 100 to 106, as row 8 gives 101, so it stays inside both
            // printed intervals.
            for (int row = 0; row < 100000; ++row) {
                out << " See model M(o) of run " << row << ".\r\n Population estimate is    "
                    << 100 + row % 7
                    << " with standard error 1\r\n\r\n 95% confidence interval   90 to   115\r\n"
                       "\r\n Likelihood interval   92 to 112\r\n";
            }
        }
        written[index] = true;
    }
    // The stream was closed at the end of the block above, so its buffer has been written out
    // before a child process opens the file.
    return paths[index];
}

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
    bool succeeded = false;
};

Run runChart(const fs::path& listing, const fs::path& output) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(BRISEL_CHART_PATH, "brisel-chart", listing.c_str(), "-o", output.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves alone the output buffers and exit handlers
        // copied from the parent, and 127 makes the run count as failed.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child alone, so an earlier, larger run cannot raise the
    // figure.
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in KiB, so 51200 becomes 50 MiB.
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_BriselChart(benchmark::State& state, Kind kind, const char* extension) {
    const fs::path listing = listingFile(kind);
    const fs::path output =
        fs::temp_directory_path() / (std::string("brisel-bench-chart.") + extension);
    double peak = 0;
    for (auto _ : state) {
        const Run run = runChart(listing, output);
        if (!run.succeeded) {
            // SkipWithError only marks the benchmark as failed; the break is what leaves the loop.
            state.SkipWithError("brisel-chart failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMegabytes);
    }
    state.counters["peak_MiB"] = peak;
    // The size must be read before the file is removed. It is in millions of bytes, while the peak
    // is in MiB.
    state.counters["output_MB"] = static_cast<double>(fs::file_size(output)) / 1e6;
    fs::remove(output);
}

BENCHMARK_CAPTURE(BM_BriselChart, sections_10000_svg, Kind::sections, "svg")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_BriselChart, sections_10000_pdf, Kind::sections, "pdf")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_BriselChart, rows_100000_svg, Kind::rows, "svg")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_BriselChart, rows_100000_pdf, Kind::rows, "pdf")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
