// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-chart: the results window's forest plot of a listing, written to a PNG, SVG or PDF file
// without a window, for batch reports. A program of its own, so that brisel-table links no Qt.
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "io/files.h"
#include "listing_input.h"
#include "platform/qt/qt_chart.h"
#include "results/results.h"
#include "table/scan.h"
#include "table_stream.h"

namespace {

constexpr std::string_view programName = "brisel-chart";
constexpr std::string_view standardInputName = "-";

// The help, with the most rows of a PNG as the chart's description counts them.
std::string helpText() {
    return "Usage: brisel-chart [OPTION]... LISTING -o FILE\n"
           "Draw the estimates of a CAPTURE listing as a forest plot: one line per model with N,\n"
           "the 95% confidence interval and the likelihood interval, the appropriate model\n"
           "highlighted and a dashed line at the number of animals captured, M(t+1). A listing\n"
           "with several model-selection sections gives one panel per section, each with its own\n"
           "M(t+1).\n"
           "\n"
           "With LISTING -, read standard input.\n"
           "\n"
           "  -o, --output FILE   write the chart to FILE: .png (at twice the size, for print),\n"
           "                      .svg or .pdf, chosen by the extension\n"
           "  -h, --help          print this help and exit\n"
           "      --version       print the version and exit\n"
           "\n"
           "The listing is read a block at a time and ends at its first NUL byte; one that holds\n"
           "no text before it is refused.\n"
           "\n"
           "An existing file is replaced only once the whole chart has been written. No display\n"
           "is needed, whatever QT_QPA_PLATFORM names. A PNG holds at most " +
           std::to_string(brisel::chart::mostPngRows()) +
           " rows; SVG and PDF\n"
           "have no limit.\n"
           "\n"
           "Exit status: 0 when all went well, 1 when the listing could not be read or the chart\n"
           "not written, 2 when the command line is wrong.\n";
}

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A listing that could not be read or a chart that could not be written; the message names
/// the file.
using FailedFile = brisel::cli::FileError;

// The most table that a chart is drawn of: what the window's table area takes.
constexpr std::size_t largestTable = std::size_t{128} << 20;

struct Options {
    std::string listing;
    std::string output;
    bool showHelp = false;
    bool showVersion = false;
};

Options parseArguments(int argc, char** argv) {
    Options options;
    bool onlyListings = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view arg = argv[index];
        std::optional<std::string> output;
        if (onlyListings || arg == standardInputName || !arg.starts_with('-')) {
            if (!options.listing.empty()) throw UsageError("one listing at a time");
            options.listing = arg;
        } else if (arg == "--") {
            onlyListings = true;
        } else if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
        } else if (arg == "--version") {
            options.showVersion = true;
        } else if (arg == "-o" || arg == "--output") {
            if (index + 1 >= argc) throw UsageError(std::string(arg) + " needs a value");
            output = argv[++index];
        } else if (arg.starts_with("--output=")) {
            output = arg.substr(std::string_view("--output=").size());
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
        if (output) {
            if (!options.output.empty()) throw UsageError("-o given more than once");
            if (output->empty()) throw UsageError("--output needs a non-empty value");
            options.output = *output;
        }
    }
    if (options.showHelp || options.showVersion) return options;
    if (options.listing.empty()) throw UsageError("no listing given");
    if (options.output.empty()) throw UsageError("no chart file given (-o FILE)");
    if (!brisel::qt::chartFormatOf(QFile::decodeName(options.output.c_str())))
        throw UsageError("the chart file's name must end in .png, .svg or .pdf");
    return options;
}

// The table of a listing as the scan writes it, refused past `largestTable`.
class ChartTable final : public brisel::table::LineList {
public:
    explicit ChartTable(std::string listingName) : m_listingName(std::move(listingName)) {}

    int count() const override { return m_count; }
    brisel::table::Text get(int) const override { return {}; }
    void append(std::string_view line) override {
        room(line.size() + 2);
        m_text.append(line);
        m_text.append("\r\n");
        ++m_count;
    }
    void clear() override {
        m_text.clear();
        m_count = 0;
    }
    const std::string& text() const { return m_text; }

private:
    void room(std::size_t more) const {
        if (m_text.size() + more <= largestTable) return;
        throw FailedFile("cannot chart " + m_listingName +
                         ": its table is larger than the results window takes (128 MiB)");
    }

    std::string m_listingName;
    std::string m_text;
    int m_count = 0;
};

FailedFile noText(const std::string& name) {
    return FailedFile("cannot chart " + name + ": it holds no text before its first NUL byte");
}

// Standard input, a pipe or a device, read in one pass.
void scanStream(const std::string& name, brisel::cli::ListingInput& listing, ChartTable& table,
                brisel::table::LineList& log, const brisel::table::RowFactsSink& facts) {
    brisel::table::StreamingScan scan(table, log, facts);
    std::vector<char> block(std::size_t{128} << 10);
    bool first = true;
    while (!scan.ended()) {
        const std::size_t count = listing.read(block);
        if (count == 0) break;
        if (first && block[0] == '\0') throw noText(name);
        first = false;
        scan.add(std::string_view(block.data(), count));
    }
    scan.finish();
}

// Reads the listing a block at a time, as brisel-table does: the table and each row's facts
// grow as rows are found, the listing itself is never held, and a NUL byte ends it. A listing
// that begins with one holds nothing to chart.
void scanListing(const std::string& name, ChartTable& table,
                 brisel::results::ListingRowList& rows) {
    const auto facts = [&rows](const brisel::table::RowFacts& row) { rows.add(row); };
    brisel::cli::DroppedLines log;
    if (name != standardInputName) {
        brisel::cli::ListingInput listing =
            brisel::cli::ListingInput::ofFile(brisel::io::pathOf(name));
        if (listing.isFile()) {
            char first = 1;
            if (listing.size() > 0 && listing.readAt(0, std::span(&first, 1)) == 1 && first == 0)
                throw noText(name);
            brisel::cli::scanListing(listing, table, log, facts);
            return;
        }
        scanStream(name, listing, table, log, facts);
        return;
    }
    brisel::cli::ListingInput listing = brisel::cli::ListingInput::ofStandardInput();
    scanStream("standard input", listing, table, log, facts);
}

// Qt's own notes (a missing runtime folder, a font it substitutes) are not the user's business;
// what goes wrong with the chart is reported by this program.
void dropQtNotes(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

void printError(std::string_view message) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(programName.size()), programName.data(),
                 static_cast<int>(message.size()), message.data());
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C, a SIGTERM or a closed terminal leaves no temporary file and no chart half written.
    brisel::io::endOnInterruption();
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        printError(error.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", programName.data());
        return 2;
    }
    if (options.showHelp) {
        const std::string help = helpText();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s %s\n", programName.data(), BRISEL_VERSION);
        return 0;
    }

    // The chart is drawn in memory: no window is shown, so no display is wanted, and the
    // picture is the same with or without one. Any other platform would abort without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtNotes);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);

    try {
        // Each row's model and M(t+1), which only the listing tells.
        ChartTable table(options.listing == standardInputName ? "standard input" : options.listing);
        brisel::results::ListingRowList rows;
        scanListing(options.listing, table, rows);
        const brisel::results::Results results = brisel::results::readTable(table.text(), rows);
        if (const std::string note = brisel::results::noEstimatesNote(results); !note.empty()) {
            printError(options.listing + " " + note);
        }
        const auto charts = brisel::chart::chartsOf(results);
        const auto format = *brisel::qt::chartFormatOf(QFile::decodeName(options.output.c_str()));
        // Written as it is drawn; the old file stays until the whole chart is in place.
        brisel::cli::TableOutput output(brisel::io::pathOf(options.output));
        try {
            brisel::qt::writeChartFile(charts, format,
                                       [&output](std::string_view bytes) { output.write(bytes); });
        } catch (const FailedFile&) {
            throw;
        } catch (const std::runtime_error& error) {
            throw FailedFile("cannot write " + options.output + ": " + error.what());
        }
        output.finish();
        return 0;
    } catch (const FailedFile& error) {
        printError(error.what());
    } catch (const std::bad_alloc&) {
        printError("cannot chart " + options.listing + ": not enough memory");
    }
    return 1;
}
