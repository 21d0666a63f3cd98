// SPDX-License-Identifier: GPL-3.0-or-later
// The core as the page's worker calls it: listings are scanned a block at a time as they are
// read, kept with their tables, and turned into tables, CSV files, workbooks and a .zip of
// tables on request. Every function catches what the core throws and returns its message, so
// that a failure leaves the module ready for the next listing.
#include <emscripten/emscripten.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "results/results.h"
#include "results/writers.h"
#include "resultsview/chart.h"
#include "resultsview/svg_surface.h"
#include "table/line_list.h"
#include "table/scan.h"
#include "table/windows1252.h"

namespace {

using brisel::results::ListingRow;
using brisel::table::TextLineList;

struct Listing {
    std::string name;  // the file's name, UTF-8
    TextLineList table;
    TextLineList log;
    std::vector<ListingRow> rows;
    // The charts, laid out for the first drawing asked for.
    std::optional<std::vector<brisel::chart::Chart>> charts;
};

struct Conversion {
    Listing listing;
    std::unique_ptr<brisel::table::StreamingScan> scan;
};

std::map<int, Listing> listings;
int nextId = 1;
std::unique_ptr<Conversion> conversion;
// What the last call made for the page to copy out, or a view of a kept table or log.
std::string made;
std::string_view output;
std::string errorMessage;

// The most estimate rows that a summary lists; the outputs always hold them all.
constexpr std::size_t summaryRows = 500;

// Runs `work`, turning what it throws into the message for the page; false when it threw.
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
    output = {};
    return false;
}

const Listing& listingOf(int id) {
    const auto found = listings.find(id);
    if (found == listings.end()) throw std::runtime_error("no such listing");
    return found->second;
}

// The name the Listing column and the saved files give a listing: its file name without the
// last extension, as brisel-table names it.
std::string stemOf(const std::string& name) { return std::filesystem::path(name).stem().string(); }

std::vector<brisel::results::NamedResults> resultsOf(const int* ids, int count) {
    std::vector<brisel::results::NamedResults> runs;
    for (int k = 0; k < count; ++k) {
        const Listing& listing = listingOf(ids[k]);
        runs.push_back(
            {stemOf(listing.name), brisel::results::readTable(listing.table.text(), listing.rows)});
    }
    return runs;
}

void appendJsonString(std::string& json, std::string_view utf8) {
    json += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    json += '"';
}

void appendCell(std::string& json, std::string_view windows1252) {
    appendJsonString(json, brisel::table::utf8OfWindows1252(windows1252));
}

// The start of a table up to the line of its `count`-th estimate row (the rows the scan told of,
// in order), the whole table when it has no more.
std::string_view tableStart(const Listing& listing, std::size_t count) {
    const std::string_view table = listing.table.text();
    if (count >= listing.rows.size()) return table;
    std::size_t found = 0;
    for (std::size_t start = 0; start < table.size();) {
        const std::size_t end = std::min(table.find("\r\n", start), table.size());
        if (table.substr(start, end - start) == listing.rows[found].line && ++found == count) {
            return table.substr(0, std::min(end + 2, table.size()));
        }
        start = end + 2;
    }
    return table;
}

// What the page shows of a listing's results: the model-selection sections and the estimate
// rows of the table's start (its first `summaryRows` rows), and how many charts and rows the
// whole table has. Only the start is read into results, so that a large table costs no more
// memory here than a small one.
std::string summaryOf(const Listing& listing) {
    const auto results = brisel::results::readTable(tableStart(listing, summaryRows), listing.rows);
    // Each model-selection section wrote one line to the log.
    std::size_t sections = 0;
    const std::string_view log = listing.log.text();
    for (std::size_t at = log.find("Model selection found\r\n"); at != std::string_view::npos;
         at = log.find("Model selection found\r\n", at + 1)) {
        if (at == 0 || log[at - 1] == '\n') ++sections;
    }
    // One chart for the rows above any section, if there are such rows (they come first), and
    // one per section; one empty chart for a table without either.
    const bool rowsAbove =
        std::any_of(results.rows.begin(), results.rows.end(),
                    [](const auto& row) { return row.parsed && row.section < 0; });
    const std::size_t charts = std::max<std::size_t>(1, sections + rowsAbove);
    std::string json = "{\"tableLines\":" + std::to_string(listing.table.count()) +
                       ",\"logLines\":" + std::to_string(listing.log.count()) +
                       ",\"charts\":" + std::to_string(charts) +
                       ",\"sectionCount\":" + std::to_string(sections) + ",\"sections\":[";
    for (std::size_t k = 0; k < results.sections.size(); ++k) {
        if (k > 0) json += ',';
        appendCell(json, results.sections[k].appropriateModel);
    }
    std::size_t estimates = 0;
    json += "],\"rows\":[";
    for (const auto& row : results.rows) {
        if (!row.parsed) continue;
        if (estimates++ > 0) json += ',';
        json += "{\"section\":" + std::to_string(row.section) +
                ",\"appropriate\":" + (row.appropriate ? "true" : "false") + ",\"cells\":[";
        appendCell(json, row.label);
        for (const auto& field : row.fields) {
            json += ',';
            appendCell(json, brisel::results::trimBlanks(field.text));
        }
        json += "]}";
    }
    json += "],\"estimateRows\":" + std::to_string(listing.rows.size()) + "}";
    return json;
}

// The .zip of `names` and `contents`, entries compressed, dated `dosTime` as zip keeps dates.
std::string zipOf(const std::vector<std::string>& names,
                  const std::vector<std::string_view>& contents, const zip_fileinfo& info) {
    const std::string file = "/tmp/brisel-tables.zip";
    struct Removed {
        const std::string& file;
        ~Removed() { std::remove(file.c_str()); }
    } removed{file};
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("Cannot make the .zip of the tables");
    bool written = true;
    for (std::size_t k = 0; k < names.size() && written; ++k) {
        // Bit 11: the names are UTF-8.
        written = zipOpenNewFileInZip4_64(zip, names[k].c_str(), &info, nullptr, 0, nullptr, 0,
                                          nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                          8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 << 11,
                                          contents[k].size() >= 0xffffffffu) == ZIP_OK;
        std::string_view rest = contents[k];
        while (written && !rest.empty()) {
            const auto piece = static_cast<unsigned>(std::min<std::size_t>(rest.size(), 1 << 20));
            written = zipWriteInFileInZip(zip, rest.data(), piece) == ZIP_OK;
            rest.remove_prefix(piece);
        }
        if (written) written = zipCloseFileInZip(zip) == ZIP_OK;
    }
    if (zipClose(zip, nullptr) != ZIP_OK || !written) {
        throw std::runtime_error("Cannot make the .zip of the tables");
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" {

/// The message of the last call that failed.
EMSCRIPTEN_KEEPALIVE const char* brisel_error() { return errorMessage.c_str(); }
/// The bytes the last call made or showed.
EMSCRIPTEN_KEEPALIVE const char* brisel_output_data() { return output.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t brisel_output_size() { return output.size(); }
/// Lets go of the bytes the last call made, once the page has copied them.
EMSCRIPTEN_KEEPALIVE void brisel_output_release() {
    made.clear();
    made.shrink_to_fit();
    output = {};
}

/// Starts the scan of a listing named `utf8Name`: a file's bytes (`pasted` 0: a NUL byte ends
/// the listing, as loading a file takes it) or a pasted text (1: NUL is a character). A scan
/// not finished is dropped.
EMSCRIPTEN_KEEPALIVE int brisel_begin(const char* utf8Name, int pasted) {
    conversion.reset();
    return guarded("cannot convert " + std::string(utf8Name), [&] {
        conversion = std::make_unique<Conversion>();
        conversion->listing.name = utf8Name;
        auto& listing = conversion->listing;
        conversion->scan = std::make_unique<brisel::table::StreamingScan>(
            listing.table, listing.log,
            [&listing](const brisel::table::RowFacts& facts) {
                listing.rows.push_back(brisel::results::listingRowOf(facts));
            },
            nullptr,
            pasted ? brisel::table::StreamingScan::Nul::isText
                   : brisel::table::StreamingScan::Nul::endsListing);
    });
}

/// Scans the next `size` bytes of the listing; 0 on failure, the scan then dropped.
EMSCRIPTEN_KEEPALIVE int brisel_add(const char* bytes, std::size_t size) {
    if (!conversion) return 0;
    const bool done = guarded("cannot convert " + conversion->listing.name, [&] {
        if (!conversion->scan->ended()) conversion->scan->add(std::string_view(bytes, size));
    });
    if (!done) conversion.reset();
    return done;
}

/// Ends the listing and keeps it with its table; its number for the calls below, or 0 on
/// failure.
EMSCRIPTEN_KEEPALIVE int brisel_finish() {
    if (!conversion) return 0;
    int id = 0;
    guarded("cannot convert " + conversion->listing.name, [&] {
        conversion->scan->finish();
        conversion->scan.reset();
        id = nextId++;
        listings.emplace(id, std::move(conversion->listing));
    });
    conversion.reset();
    return id;
}

/// Drops the scan under way.
EMSCRIPTEN_KEEPALIVE void brisel_cancel() { conversion.reset(); }

/// Forgets a listing.
EMSCRIPTEN_KEEPALIVE void brisel_remove(int id) { listings.erase(id); }

/// Shows the table of a listing (its bytes, as brisel-table writes them).
EMSCRIPTEN_KEEPALIVE int brisel_table(int id) {
    return guarded("cannot show the table", [&] { output = listingOf(id).table.text(); });
}

/// Shows the log of a listing.
EMSCRIPTEN_KEEPALIVE int brisel_log(int id) {
    return guarded("cannot show the log", [&] { output = listingOf(id).log.text(); });
}

/// Makes the summary of a listing's results, as JSON.
EMSCRIPTEN_KEEPALIVE int brisel_summary(int id) {
    return guarded("cannot show the results", [&] {
        made = summaryOf(listingOf(id));
        output = made;
    });
}

/// Makes the CSV file of the listings `ids`, in that order (brisel-table --format csv, with
/// --combine for more than one).
EMSCRIPTEN_KEEPALIVE int brisel_csv(const int* ids, int count) {
    return guarded("cannot write the CSV file", [&] {
        made = brisel::results::csvBytes(resultsOf(ids, count));
        output = made;
    });
}

/// Makes the workbook of the listings `ids`, in that order.
EMSCRIPTEN_KEEPALIVE int brisel_workbook(const int* ids, int count) {
    return guarded("cannot write the workbook", [&] {
        made = brisel::results::workbookBytes(resultsOf(ids, count));
        output = made;
    });
}

/// Makes the SVG drawing of chart `index` (from 0) of a listing, as brisel-chart draws a chart.
EMSCRIPTEN_KEEPALIVE int brisel_chart_svg(int id, int index) {
    return guarded("cannot draw the chart", [&] {
        Listing& listing = const_cast<Listing&>(listingOf(id));
        if (!listing.charts) {
            listing.charts = brisel::chart::chartsOf(
                brisel::results::readTable(listing.table.text(), listing.rows));
        }
        const auto& charts = *listing.charts;
        if (index < 0 || static_cast<std::size_t>(index) >= charts.size()) {
            throw std::runtime_error("no such chart");
        }
        made.clear();
        brisel::chart::writeChartSvg(std::span(charts).subspan(static_cast<std::size_t>(index), 1),
                                     [](std::string_view bytes) { made += bytes; });
        output = made;
    });
}

/// Makes the .zip of the tables of the listings `ids`, each as NAME.brs (NAME-2.brs, ... for a
/// name met before), dated as given.
EMSCRIPTEN_KEEPALIVE int brisel_zip(const int* ids, int count, int year, int month, int day,
                                    int hour, int minute, int second) {
    return guarded("cannot write the .zip of the tables", [&] {
        std::vector<std::string> names;
        std::vector<std::string_view> contents;
        std::set<std::string> taken;
        for (int k = 0; k < count; ++k) {
            const Listing& listing = listingOf(ids[k]);
            const std::string stem = stemOf(listing.name);
            std::string name = stem + ".brs";
            for (int n = 2; !taken.insert(name).second; ++n) {
                name = stem + "-" + std::to_string(n) + ".brs";
            }
            names.push_back(name);
            contents.push_back(listing.table.text());
        }
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<unsigned>(year);
        info.tmz_date.tm_mon = static_cast<unsigned>(month);
        info.tmz_date.tm_mday = static_cast<unsigned>(day);
        info.tmz_date.tm_hour = static_cast<unsigned>(hour);
        info.tmz_date.tm_min = static_cast<unsigned>(minute);
        info.tmz_date.tm_sec = static_cast<unsigned>(second);
        made = zipOf(names, contents, info);
        output = made;
    });
}

}  // extern "C"
