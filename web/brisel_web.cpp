// SPDX-License-Identifier: GPL-3.0-or-later
// The core as the page's worker calls it. A listing is scanned a block at a time as it is read,
// and what the scan makes is handed to the worker as it grows (output.h): the table and the log
// while a listing is converted, the CSV file, the workbook, a chart or the .zip of tables when
// one is asked for, each by scanning the listings again or reading their tables back. The
// module keeps nothing that grows with a listing: only the results of a small table, whole, for
// its charts. Every function catches what the
// core throws and keeps its message, so that a failure leaves the module ready for the next call.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chart_rows.h"
#include "output.h"
#include "results/results_stream.h"
#include "results/writers.h"
#include "resultsview/chart.h"
#include "resultsview/svg_surface.h"
#include "summary.h"
#include "table/scan.h"
#include "tables_zip.h"

namespace {

using brisel::web::Channel;

// A conversion: the table and the log go to the worker, the summary stays.
struct Conversion {
    brisel::web::EmittedLines table{Channel::output};
    brisel::web::EmittedLines log{Channel::log};
    brisel::web::SummaryWriter summary;
    std::optional<brisel::results::ResultsStream> results;
    std::optional<brisel::web::TeeLines> tee;
};

// A CSV file or a workbook being written, or the rows of a chart being gathered.
struct Export {
    std::unique_ptr<brisel::web::BufferedOutput> out;
    std::unique_ptr<brisel::results::NumbersWriter> writer;
    brisel::web::ChartRows* chart = nullptr;
    // What a failure says it could not do.
    std::string what;
};

// A log that nobody reads: lines are counted and let go.
struct Dropped final : brisel::table::LineList {
    int lines = 0;
    int count() const override { return lines; }
    brisel::table::Text get(int) const override { return {}; }
    void append(std::string_view) override { ++lines; }
    void clear() override { lines = 0; }
};

std::unique_ptr<Conversion> conversion;
std::unique_ptr<Export> exporting;
std::unique_ptr<brisel::results::ResultsStream> exportStream;
std::unique_ptr<Dropped> exportLog;
std::unique_ptr<brisel::table::StreamingScan> scan;
// What a failure of the scan under way says it could not do.
std::string scanWhat;
std::unique_ptr<brisel::web::TablesZip> zip;
// The results of small tables, kept for their charts, by listing number.
std::map<int, brisel::results::Results> kept;
std::map<int, std::vector<brisel::chart::Chart>> keptCharts;
int nextId = 1;
// What the last call made that is not handed on as it grows: a listing's summary.
std::string made;
std::string errorMessage;

// Drops the scan under way and what it writes into; an export and a zip stay.
void dropAll() {
    scan.reset();
    conversion.reset();
    exportStream.reset();
    exportLog.reset();
}

// Runs `work`, turning what it throws into the message for the page; false when it threw, and
// then the scan, the conversion, the export and the zip under way are dropped.
template <typename Work>
bool guarded(std::string_view what, Work&& work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        errorMessage = std::string(what) + ": not enough memory";
    } catch (const std::exception& error) {
        errorMessage = error.what();
    }
    made.clear();
    made.shrink_to_fit();
    dropAll();
    exporting.reset();
    zip.reset();
    return false;
}

// The name the Listing column and the saved files give a listing: its file name without the
// last extension, as brisel-table names it.
std::string stemOf(const std::string& name) { return std::filesystem::path(name).stem().string(); }

brisel::table::StreamingScan::Nul nulOf(int pasted) {
    return pasted ? brisel::table::StreamingScan::Nul::isText
                  : brisel::table::StreamingScan::Nul::endsListing;
}

void writeChart(const brisel::chart::Chart& chart) {
    brisel::web::BufferedOutput out(Channel::output);
    brisel::chart::writeChartSvg(std::span(&chart, 1),
                                 [&out](std::string_view bytes) { out.write(bytes); });
    out.flush();
}

}  // namespace

extern "C" {

/// The message of the last call that failed.
EMSCRIPTEN_KEEPALIVE const char* brisel_error() { return errorMessage.c_str(); }
/// The bytes the last call made that are not handed on as they grow (a summary).
EMSCRIPTEN_KEEPALIVE const char* brisel_made_data() { return made.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t brisel_made_size() { return made.size(); }

/// Makes `utf8Folder` the folder of temporary files (the workbook's and the .zip's).
EMSCRIPTEN_KEEPALIVE void brisel_temporary_folder(const char* utf8Folder) {
    setenv("TMPDIR", utf8Folder, 1);
}

/// Starts converting a listing named `utf8Name`: a file's bytes (`pasted` 0: a NUL byte ends
/// the listing, as loading a file takes it) or a pasted text (1: NUL is a character). Its table
/// goes to the output and its log to the log as they grow. A scan not finished is dropped.
EMSCRIPTEN_KEEPALIVE int brisel_begin(const char* utf8Name, int pasted) {
    dropAll();
    scanWhat = "cannot convert " + std::string(utf8Name);
    return guarded(scanWhat, [&] {
        conversion = std::make_unique<Conversion>();
        Conversion& c = *conversion;
        c.results.emplace(c.summary, stemOf(utf8Name));
        c.tee.emplace(c.table, *c.results);
        scan = std::make_unique<brisel::table::StreamingScan>(
            *c.tee, c.log, [&c](const brisel::table::RowFacts& facts) { c.results->take(facts); },
            nullptr, nulOf(pasted));
    });
}

/// Scans the next `size` bytes of the listing; 0 on failure, the scan then dropped.
EMSCRIPTEN_KEEPALIVE int brisel_add(const char* bytes, std::size_t size) {
    if (!scan) {
        errorMessage = "no listing is being read";
        return 0;
    }
    return guarded(scanWhat, [&] {
        if (!scan->ended()) scan->add(std::string_view(bytes, size));
    });
}

/// Ends the listing being converted; its number for the calls below, or 0 on failure. What
/// was made is the summary of its results (SummaryWriter::json).
EMSCRIPTEN_KEEPALIVE int brisel_finish() {
    if (!conversion || !scan) return 0;
    int id = 0;
    guarded(scanWhat, [&] {
        scan->finish();
        conversion->results->finish();
        conversion->table.flush();
        conversion->log.flush();
        made = conversion->summary.json();
        id = nextId++;
        if (auto results = conversion->summary.takeKept()) kept.emplace(id, std::move(*results));
        dropAll();
    });
    return id;
}

/// Drops the scan under way, and the export or the zip it belongs to.
EMSCRIPTEN_KEEPALIVE void brisel_cancel() {
    dropAll();
    exporting.reset();
    zip.reset();
}

/// Forgets what is kept of a listing.
EMSCRIPTEN_KEEPALIVE void brisel_remove(int id) {
    kept.erase(id);
    keptCharts.erase(id);
}

/// Starts a CSV file (`kind` 0: brisel-table --format csv, with --combine for more than one
/// listing), a workbook (1), or the rows of chart `chart` of one listing (2), whose listings
/// are then scanned one after the other (brisel_export_listing).
EMSCRIPTEN_KEEPALIVE int brisel_export_begin(int kind, int chart) {
    dropAll();
    exporting.reset();
    const char* what = kind == 0   ? "cannot write the CSV file"
                       : kind == 1 ? "cannot write the workbook"
                                   : "cannot draw the chart";
    return guarded(what, [&] {
        auto made = std::make_unique<Export>();
        made->out = std::make_unique<brisel::web::BufferedOutput>(Channel::output);
        brisel::web::BufferedOutput& out = *made->out;
        const brisel::results::ByteSink sink = [&out](std::string_view bytes) { out.write(bytes); };
        if (kind == 0) {
            made->writer = brisel::results::csvWriter(sink);
        } else if (kind == 1) {
            made->writer = brisel::results::workbookWriter(sink);
        } else {
            auto rows = std::make_unique<brisel::web::ChartRows>(static_cast<std::size_t>(chart));
            made->chart = rows.get();
            made->writer = std::move(rows);
        }
        made->what = what;
        exporting = std::move(made);
    });
}

/// Starts scanning the next listing of the export, named `utf8Name`, taken as brisel_begin
/// takes it; its bytes follow through brisel_add.
EMSCRIPTEN_KEEPALIVE int brisel_export_listing(const char* utf8Name, int pasted) {
    if (!exporting) return 0;
    scanWhat = exporting->what;
    return guarded(scanWhat, [&] {
        dropAll();
        exportStream =
            std::make_unique<brisel::results::ResultsStream>(*exporting->writer, stemOf(utf8Name));
        exportLog = std::make_unique<Dropped>();
        brisel::results::ResultsStream& stream = *exportStream;
        scan = std::make_unique<brisel::table::StreamingScan>(
            stream, *exportLog,
            [&stream](const brisel::table::RowFacts& facts) { stream.take(facts); }, nullptr,
            nulOf(pasted));
    });
}

/// Ends the listing scanned for the export.
EMSCRIPTEN_KEEPALIVE int brisel_export_listing_end() {
    if (!exporting || !scan) return 0;
    return guarded(scanWhat, [&] {
        scan->finish();
        exportStream->finish();
        dropAll();
    });
}

/// Writes what is left of the export and hands it on.
EMSCRIPTEN_KEEPALIVE int brisel_export_finish() {
    if (!exporting) return 0;
    return guarded(std::string(exporting->what), [&] {
        exporting->writer->finish();
        if (const auto* rows = exporting->chart) {
            if (!rows->found()) throw std::runtime_error("no such chart");
            const auto charts = brisel::chart::chartsOf(rows->results());
            writeChart(charts.front());
        }
        exporting->out->flush();
        exporting.reset();
    });
}

/// Whether the results of a listing were kept, so that its charts are drawn from them.
EMSCRIPTEN_KEEPALIVE int brisel_charts_kept(int id) { return kept.contains(id); }

/// Hands on the SVG drawing of chart `index` (from 0) of a listing whose results were kept, as
/// brisel-chart draws a chart.
EMSCRIPTEN_KEEPALIVE int brisel_chart_svg(int id, int index) {
    return guarded("cannot draw the chart", [&] {
        const auto found = kept.find(id);
        if (found == kept.end()) throw std::runtime_error("no such listing");
        auto charts = keptCharts.find(id);
        if (charts == keptCharts.end()) {
            charts = keptCharts.emplace(id, brisel::chart::chartsOf(found->second)).first;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= charts->second.size()) {
            throw std::runtime_error("no such chart");
        }
        writeChart(charts->second[static_cast<std::size_t>(index)]);
    });
}

/// Starts the .zip of tables, its entries dated as given (month from 0).
EMSCRIPTEN_KEEPALIVE int brisel_zip_begin(int year, int month, int day, int hour, int minute,
                                          int second) {
    zip.reset();
    return guarded("cannot write the .zip of the tables", [&] {
        zip = std::make_unique<brisel::web::TablesZip>(year, month, day, hour, minute, second);
    });
}

/// Starts the zip's entry for the table of the listing named `utf8Name`.
EMSCRIPTEN_KEEPALIVE int brisel_zip_entry(const char* utf8Name) {
    if (!zip) return 0;
    return guarded("cannot write the .zip of the tables", [&] { zip->entry(stemOf(utf8Name)); });
}

/// Adds the next `size` bytes of the table to the zip's entry.
EMSCRIPTEN_KEEPALIVE int brisel_zip_add(const char* bytes, std::size_t size) {
    if (!zip) return 0;
    return guarded("cannot write the .zip of the tables",
                   [&] { zip->add(std::string_view(bytes, size)); });
}

/// Ends the zip and hands it on.
EMSCRIPTEN_KEEPALIVE int brisel_zip_finish() {
    if (!zip) return 0;
    return guarded("cannot write the .zip of the tables", [&] {
        zip->finish();
        zip.reset();
    });
}

}  // extern "C"
