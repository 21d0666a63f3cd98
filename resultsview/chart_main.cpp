// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-chart: the results window's forest plot of a listing, written to a PNG, SVG or PDF file
// without a window, for batch reports. A program of its own, so that brisel-table links no Qt.
#include <QApplication>
#include <QFile>
#include <array>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "forest_plot.h"
#include "io/files.h"
#include "results/results.h"
#include "table/convert.h"
#include "table/line_ends.h"

namespace {

// Draws the forest plot of one listing and saves it, rendering the whole chart in memory before
// the output file is touched. main checks the arguments, answers a request for help or the
// version, then starts Qt and passes the listing through conversion, chart description and
// rendering. Problems travel as exceptions: a UsageError ends in status 2, a FailedFile or
// std::bad_alloc in status 1, and their messages go to standard error behind the program's name.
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
           "An existing file is replaced only once the whole chart has been written. No display\n"
           "is needed, whatever QT_QPA_PLATFORM names. A PNG holds at most " +
           std::to_string(brisel::chart::mostPngRows()) +
           " rows; SVG and PDF\n"
           "have no limit.\n"
           "\n"
           "Exit status: 0 when all went well, 1 when the listing could not be read or the chart\n"
           "not written, 2 when the command line is wrong.\n";
}

// Kept apart from FailedFile because main answers it differently: with a hint at --help and exit
// status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A listing that could not be read or a chart that could not be written; the message names
/// the file.
class FailedFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string listing;
    std::string output;
    bool showHelp = false;
    bool showVersion = false;
};

// An empty listing or output means "not given yet", which is how the loop notices a second one and
// the checks at the end a missing one.
Options parseArguments(int argc, char** argv) {
    Options options;
    bool onlyListings = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view arg = argv[index];
        std::optional<std::string> output;
        // A lone "-" is tested before the options, or its leading dash would make it an unknown
        // one. After "--" even "-x" is taken as a listing.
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
            // Stepping the index here keeps the loop from reading the value as a listing. The
            // value is taken as it stands, so "-o -x.png" names the file "-x.png".
            output = argv[++index];
        } else if (arg.starts_with("--output=")) {
            output = arg.substr(std::string_view("--output=").size());
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
        // The spellings of the option meet here, so a repeated or an empty value is refused alike
        // for "-o", "--output" and "--output=".
        if (output) {
            if (!options.output.empty()) throw UsageError("-o given more than once");
            if (output->empty()) throw UsageError("--output needs a non-empty value");
            options.output = *output;
        }
    }
    // Help and version need neither listing nor output, but a wrong option beside them has already
    // thrown.
    if (options.showHelp || options.showVersion) return options;
    if (options.listing.empty()) throw UsageError("no listing given");
    if (options.output.empty()) throw UsageError("no chart file given (-o FILE)");
    // Testing the extension now refuses a wrong name before the listing is read. main relies on it
    // when it dereferences the result of the same call.
    if (!brisel::resultsview::chartFormatOf(QFile::decodeName(options.output.c_str())))
        throw UsageError("the chart file's name must end in .png, .svg or .pdf");
    return options;
}

// Gathers the bytes undecoded, in blocks of up to 65536, until a read returns 0. A FileError
// becomes a FailedFile that names the listing, "-" for standard input.
std::string readListing(const std::string& name) {
    try {
        brisel::io::InputFile file =
            name == standardInputName
                ? brisel::io::InputFile::standardInput()
                : brisel::io::InputFile::open(name, brisel::io::Waiting::allow);
        std::string bytes;
        std::array<char, 1 << 16> block{};
        while (const std::size_t read = file.read(block)) bytes.append(block.data(), read);
        return bytes;
    } catch (const brisel::io::FileError& error) {
        throw FailedFile("cannot read " + name + ": " + error.reason());
    }
}

void writeChart(const std::string& name, const QByteArray& bytes) {
    try {
        // The length is passed along because a PNG or PDF may hold zero bytes, at which a plain C
        // string would end.
        brisel::io::saveFile(
            name, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            brisel::io::Waiting::allow);
    } catch (const brisel::io::FileError& error) {
        throw FailedFile("cannot write " + name + ": " + error.reason());
    }
}

// Qt's own notes (a missing runtime folder, a font it substitutes) are not the user's business;
// what goes wrong with the chart is reported by this program.
void dropQtNotes(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    // Qt ends the program after a fatal message, so this line is the last chance to say why.
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

void printError(std::string_view message) {
    // A string_view need not end in a zero byte, so the precision bounds what is printed.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(programName.size()), programName.data(),
                 static_cast<int>(message.size()), message.data());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        printError(error.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", programName.data());
        return 2;
    }
    // Help wins when both are asked for. Both are answered before Qt starts.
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
    // Installed before the application object, so that notes made while it starts are dropped too.
    qInstallMessageHandler(dropQtNotes);
    // Qt gets the program's name alone, since the options are already parsed. It keeps references
    // to both variables, which must therefore outlive the application.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);

    try {
        // Kept in a variable of its own because the listing below is a view, which owns no
        // characters.
        const std::string bytes = readListing(options.listing);
        const std::string_view listing = brisel::table::cutAtNul(bytes);
        // Each row's model and M(t+1), which only the listing tells.
        std::vector<brisel::results::ListingRow> rows;
        // The callback fills rows while the conversion runs, so rows is complete only once this
        // call has returned, and readTable must come after it.
        const auto conversion =
            brisel::table::convertListing(listing, [&rows](const brisel::table::RowFacts& facts) {
                rows.push_back(brisel::results::listingRowOf(facts));
            });
        const brisel::results::Results results = brisel::results::readTable(conversion.table, rows);
        // A listing without estimates is no failure: the note goes to standard error, the chart is
        // still written and the status stays 0.
        if (const std::string note = brisel::results::noEstimatesNote(results); !note.empty()) {
            printError(options.listing + " " + note);
        }
        const auto charts = brisel::chart::chartsOf(results);
        const auto format =
            *brisel::resultsview::chartFormatOf(QFile::decodeName(options.output.c_str()));
        QByteArray chart;
        // std::bad_alloc is no runtime_error, so it passes this handler and reaches the outer one,
        // which reports the lack of memory.
        try {
            chart = brisel::resultsview::chartFileBytes(charts, format);
        } catch (const std::runtime_error& error) {
            throw FailedFile("cannot write " + options.output + ": " + error.what());
        }
        // Reached only with a finished rendering, so a chart that cannot be made leaves an
        // existing file as it was.
        writeChart(options.output, chart);
        return 0;
    } catch (const FailedFile& error) {
        printError(error.what());
    } catch (const std::bad_alloc&) {
        printError("cannot chart " + options.listing + ": not enough memory");
    }
    return 1;
}
