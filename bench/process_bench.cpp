// SPDX-License-Identifier: GPL-3.0-or-later
// The whole brisel-table process on listings of 100 MB (realistic, dense, whole runs and
// pathological), timed side by side with `wc -l` and `cat` on the same file in the same run:
// absolute times drift on shared machines, the ratio does not. Each program's fastest run counts.
// The table goes to /dev/null, to a file as a shell's `>` sends it, to a file with -o (put in place
// safely, on disk before it replaces the old one) and through a pipe to a reader, as a user's shell
// runs it. Also the peak memory (resident set) of the brisel-table process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "listings.h"

namespace {

namespace fs = std::filesystem;
using brisel::bench::Shape;

enum class Kind { realistic, dense, wholeRuns, pathological };

const fs::path& listingFile(Kind kind) {
    static const fs::path folder = fs::temp_directory_path();
    static const fs::path paths[] = {
        folder / "brisel-bench-100mb.txt",
        folder / "brisel-bench-dense-100mb.txt",
        folder / "brisel-bench-whole-runs-100mb.txt",
        folder / "brisel-bench-pathological-100mb.txt",
    };
    static bool written[4] = {};
    const auto index = static_cast<size_t>(kind);
    if (!written[index]) {
        constexpr size_t size = size_t{100} << 20;
        const Shape shape = kind == Kind::dense       ? Shape::dense
                            : kind == Kind::wholeRuns ? Shape::wholeRuns
                                                      : Shape::realistic;
        const bool ok = kind == Kind::pathological
                            ? brisel::bench::writePathologicalListing(paths[index], size)
                            : brisel::bench::writeRealisticListing(paths[index], size, shape);
        if (!ok) std::fprintf(stderr, "cannot write %s\n", paths[index].c_str());
        written[index] = true;
    }
    return paths[index];
}

// The file that a shell's `>` sends the table to.
const fs::path& redirectedFile() {
    static const fs::path file = fs::temp_directory_path() / "brisel-bench-redirected.brs";
    return file;
}

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
    bool succeeded = false;
};

// Where a program's standard output goes.
enum class Output : char {
    discarded,  // /dev/null
    piped,      // a pipe that the starting process reads to its end, as `| cat >/dev/null` does
    toFile,     // a file in the temporary folder, emptied first, as a shell's `>` does
};

// Starts the programs measured here. A process's peak memory, as the system reports it, also
// counts the memory of the process it was forked from up to the moment it starts its program;
// so programs are started by a small process forked from this one before it holds listings.
class Starter {
public:
    // Forks the starting process; call before anything large is held.
    static void fork() {
        int requests[2], answers[2];
        if (::pipe(requests) != 0 || ::pipe(answers) != 0) std::abort();
        if (::fork() == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            serve(requests[0], answers[1]);
            std::_Exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        s_requests = requests[1];
        s_answers = answers[0];
    }

    // Runs `args` with standard output thrown away, written to a file or read through a pipe;
    // its wall time, up to the end of both the program and its output, and its peak memory.
    static Run run(const std::vector<std::string>& args, Output output) {
        std::string request(1, static_cast<char>(output));
        for (const auto& arg : args) request.append(arg).push_back('\0');
        request.push_back('\0');
        const auto size = static_cast<std::uint32_t>(request.size());
        Run run;
        if (!writeAll(s_requests, &size, sizeof size) ||
            !writeAll(s_requests, request.data(), request.size()) ||
            !readAll(s_answers, &run, sizeof run)) {
            std::fprintf(stderr, "the starting process is gone\n");
            std::abort();
        }
        if (!run.succeeded) std::fprintf(stderr, "failed: %s\n", args.front().c_str());
        return run;
    }

private:
    static bool writeAll(int fd, const void* data, std::size_t size) {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(fd, bytes, size);
            if (written <= 0) return false;
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    static bool readAll(int fd, void* data, std::size_t size) {
        char* bytes = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = ::read(fd, bytes, size);
            if (got <= 0) return false;
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    static void serve(int requests, int answers) {
        std::uint32_t size = 0;
        while (readAll(requests, &size, sizeof size)) {
            std::vector<char> request(size);
            if (!readAll(requests, request.data(), size)) return;
            const auto way = static_cast<Output>(request[0]);
            const bool piped = way == Output::piped;
            std::vector<char*> argv;
            for (char* arg = request.data() + 1; *arg != '\0'; arg += std::strlen(arg) + 1) {
                argv.push_back(arg);
            }
            argv.push_back(nullptr);
            int output[2] = {-1, -1};
            if (piped && ::pipe(output) != 0) std::abort();
            Run run;
            const auto start = std::chrono::steady_clock::now();
            const pid_t child = ::fork();
            if (child == 0) {
                int target = output[1];
                if (way == Output::toFile) {
                    target = ::open(redirectedFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                } else if (!piped) {
                    target = ::open("/dev/null", O_WRONLY);
                }
                ::dup2(target, 1);
                if (piped) {
                    ::close(output[0]);
                    ::close(output[1]);
                }
                ::execvp(argv[0], argv.data());
                std::_Exit(127);
            }
            if (piped) {
                ::close(output[1]);
                static char sink[1 << 16];
                while (::read(output[0], sink, sizeof sink) > 0) {
                }
                ::close(output[0]);
            }
            int status = 0;
            rusage usage{};
            if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
                run.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
                run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            if (!writeAll(answers, &run, sizeof run)) return;
        }
    }

    static inline int s_requests = -1;
    static inline int s_answers = -1;
};

Run run(const std::vector<std::string>& args, Output output = Output::discarded) {
    return Starter::run(args, output);
}

// The rows of a listing file, counted a block at a time.
std::size_t rowsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string block(std::size_t{1} << 20, '\0');
    std::string carried;
    std::size_t rows = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        carried.append(block.data(), static_cast<std::size_t>(in.gcount()));
        const std::size_t cut = carried.rfind('\n');
        if (cut == std::string::npos) continue;
        rows += brisel::bench::estimateRows(std::string_view(carried).substr(0, cut + 1));
        carried.erase(0, cut + 1);
    }
    return rows + brisel::bench::estimateRows(carried);
}

void BM_ConverterBesideWcAndCat(benchmark::State& state, Kind kind) {
    const std::string file = listingFile(kind).string();
    const std::string table = (fs::temp_directory_path() / "brisel-bench-table.brs").string();
    run({"cat", file});  // the file into the page cache
    // The fastest of the runs: on a shared machine the others carry other people's work.
    // Each run of brisel-table sends the table to /dev/null, to a file by `>`, to a file by -o and
    // through a pipe.
    struct Way {
        const char* name;
        double seconds = 1e9;
    };
    std::array<Way, 4> ways = {{{"brisel"}, {"brisel_redirect"}, {"brisel_file"}, {"brisel_pipe"}}};
    double wcSeconds = 1e9, catSeconds = 1e9, peak = 0;
    for (auto _ : state) {
        const std::array<Run, 4> runs = {
            run({BRISEL_TABLE_PATH, file}),
            run({BRISEL_TABLE_PATH, file}, Output::toFile),
            run({BRISEL_TABLE_PATH, "-o", table, file}),
            run({BRISEL_TABLE_PATH, file}, Output::piped),
        };
        for (size_t k = 0; k < ways.size(); ++k) {
            ways[k].seconds = std::min(ways[k].seconds, runs[k].seconds);
            peak = std::max(peak, runs[k].peakMegabytes);
        }
        wcSeconds = std::min(wcSeconds, run({"wc", "-l", file}).seconds);
        catSeconds = std::min(catSeconds, run({"cat", file}).seconds);
    }
    fs::remove(table);
    fs::remove(redirectedFile());
    const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
    const auto rows = static_cast<double>(kind != Kind::pathological ? rowsOf(file) : 0);
    for (const Way& way : ways) {
        const std::string name = way.name;
        state.counters[name + "_ms"] = way.seconds * 1e3;
        state.counters[name + "_per_wc"] = way.seconds / wcSeconds;
        state.counters[name + "_MB_per_s"] = megabytes / way.seconds;
        if (rows > 0) state.counters[name + "_ns_per_row"] = way.seconds * 1e9 / rows;
    }
    state.counters["wc_ms"] = wcSeconds * 1e3;
    state.counters["cat_ms"] = catSeconds * 1e3;
    state.counters["peak_MiB"] = peak;
    state.counters["MB"] = megabytes;
    if (rows > 0) state.counters["rows"] = rows;
}

// brisel-table.exe under Wine beside this build's brisel-table, run by turns on the same listing,
// when the environment names it: BRISEL_WINDOWS_TABLE, run by BRISEL_WINE. Wine's start-up is
// part of each run, as it is of a user's. The peak memory is that of the Wine process.
void BM_WindowsConverterBesideLinux(benchmark::State& state, Kind kind) {
    const std::string file = listingFile(kind).string();
    const std::string wine = std::getenv("BRISEL_WINE");
    const std::string windowsTable = std::getenv("BRISEL_WINDOWS_TABLE");
    run({"cat", file});
    double windowsSeconds = 1e9, linuxSeconds = 1e9, peak = 0;
    for (auto _ : state) {
        const Run windows = run({wine, windowsTable, file});
        windowsSeconds = std::min(windowsSeconds, windows.seconds);
        peak = std::max(peak, windows.peakMegabytes);
        linuxSeconds = std::min(linuxSeconds, run({BRISEL_TABLE_PATH, file}).seconds);
    }
    const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
    state.counters["windows_ms"] = windowsSeconds * 1e3;
    state.counters["linux_ms"] = linuxSeconds * 1e3;
    state.counters["windows_per_linux"] = windowsSeconds / linuxSeconds;
    state.counters["windows_MB_per_s"] = megabytes / windowsSeconds;
    state.counters["peak_MiB"] = peak;
    state.counters["MB"] = megabytes;
}

// The exports beside the table, each written with -o from the same listing: the CSV and the
// workbook as the rows are found, their time as a multiple of the table's and each one's peak
// memory.
void BM_ExportsBesideTable(benchmark::State& state, Kind kind) {
    const std::string file = listingFile(kind).string();
    const fs::path folder = fs::temp_directory_path();
    struct Format {
        const char* name;
        fs::path output;
        double seconds = 1e9;
        double peak = 0;
    };
    std::array<Format, 3> formats = {{{"table", folder / "brisel-bench-export.brs"},
                                      {"csv", folder / "brisel-bench-export.csv"},
                                      {"xlsx", folder / "brisel-bench-export.xlsx"}}};
    run({"cat", file});
    for (auto _ : state) {
        for (Format& format : formats) {
            const Run done = run({BRISEL_TABLE_PATH, "-o", format.output.string(), file});
            if (!done.succeeded) state.SkipWithError("brisel-table failed");
            format.seconds = std::min(format.seconds, done.seconds);
            format.peak = std::max(format.peak, done.peakMegabytes);
        }
    }
    for (const Format& format : formats) {
        const std::string name = format.name;
        state.counters[name + "_ms"] = format.seconds * 1e3;
        state.counters[name + "_per_table"] = format.seconds / formats[0].seconds;
        state.counters[name + "_peak_MiB"] = format.peak;
        fs::remove(format.output);
    }
}

BENCHMARK_CAPTURE(BM_ExportsBesideTable, WholeRuns, Kind::wholeRuns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ConverterBesideWcAndCat, Realistic, Kind::realistic)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(BM_ConverterBesideWcAndCat, Dense, Kind::dense)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(BM_ConverterBesideWcAndCat, WholeRuns, Kind::wholeRuns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(BM_ConverterBesideWcAndCat, Pathological, Kind::pathological)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    Starter::fork();
    benchmark::Initialize(&argc, argv);
    if (std::getenv("BRISEL_WINDOWS_TABLE") != nullptr && std::getenv("BRISEL_WINE") != nullptr) {
        const std::pair<const char*, Kind> kinds[] = {{"Realistic", Kind::realistic},
                                                      {"Dense", Kind::dense},
                                                      {"Pathological", Kind::pathological}};
        for (const auto& [name, kind] : kinds) {
            benchmark::RegisterBenchmark(
                (std::string("BM_WindowsConverterBesideLinux/") + name).c_str(),
                BM_WindowsConverterBesideLinux, kind)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
