// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table: turns listings of the CAPTURE program into estimate tables, for batch work and
// scripts.
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "listing_input.h"
#include "table_stream.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view programName = "brisel-table";
constexpr std::string_view standardInputName = "-";

constexpr std::string_view helpText =
    "Usage: brisel-table [OPTION]... [LISTING]...\n"
    "Turn the text listing of the CAPTURE capture-recapture program into a tab-separated\n"
    "table: the model-selection section and one row of estimates per model.\n"
    "\n"
    "With no LISTING, or when LISTING is -, read standard input. The table goes to\n"
    "standard output, its lines ending in CR LF.\n"
    "\n"
    "  -o, --output FILE   write the table to FILE instead\n"
    "      --out-dir DIR   write one NAME.brs per listing into DIR, NAME being the\n"
    "                      listing's file name without its last extension\n"
    "      --log           also print what was found to standard error\n"
    "  -h, --help          print this help and exit\n"
    "      --version       print the version and exit\n"
    "\n"
    "An existing file is replaced only once the whole table has been written.\n"
    "\n"
    "Exit status: 0 when all went well, 1 when a listing could not be read or a table\n"
    "not written, 2 when the command line is wrong.\n";

/// A command line that cannot be carried out; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::vector<std::string> listings;
    std::optional<fs::path> outputFile;
    std::optional<fs::path> outputDir;
    bool printLog = false;
    bool showHelp = false;
    bool showVersion = false;
};

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
std::optional<std::string> optionValue(std::string_view arg, std::string_view shortName,
                                       std::string_view longName, int& index, int argc,
                                       char** argv) {
    std::string value;
    if (arg == shortName || arg == longName) {
        if (index + 1 >= argc) throw UsageError(std::string(arg) + " needs a value");
        value = argv[++index];
    } else if (arg.size() > longName.size() && arg.starts_with(longName) &&
               arg[longName.size()] == '=') {
        value = arg.substr(longName.size() + 1);
    } else {
        return std::nullopt;
    }
    if (value.empty()) throw UsageError(std::string(longName) + " needs a non-empty value");
    return value;
}

Options parseArguments(int argc, char** argv) {
    Options options;
    bool onlyListings = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view arg = argv[index];
        if (onlyListings || arg == standardInputName || !arg.starts_with('-')) {
            options.listings.emplace_back(arg);
        } else if (arg == "--") {
            onlyListings = true;
        } else if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
        } else if (arg == "--version") {
            options.showVersion = true;
        } else if (arg == "--log") {
            options.printLog = true;
        } else if (auto file = optionValue(arg, "-o", "--output", index, argc, argv)) {
            if (options.outputFile) throw UsageError("-o given more than once");
            options.outputFile = *file;
        } else if (auto dir = optionValue(arg, "--out-dir", "--out-dir", index, argc, argv)) {
            if (options.outputDir) throw UsageError("--out-dir given more than once");
            options.outputDir = *dir;
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (options.showHelp || options.showVersion) return options;

    if (options.listings.empty()) options.listings.emplace_back(standardInputName);
    if (options.outputFile && options.outputDir) {
        throw UsageError("-o and --out-dir cannot be used together");
    }
    if (options.outputFile && options.listings.size() > 1) {
        throw UsageError("-o takes one listing; use --out-dir for several");
    }
    if (!options.outputDir && options.listings.size() > 1) {
        throw UsageError("several listings need --out-dir");
    }
    if (options.outputDir) {
        for (const auto& listing : options.listings) {
            if (listing == standardInputName) {
                throw UsageError("--out-dir needs listing files, not standard input");
            }
        }
    }
    return options;
}

void printError(std::string_view message) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(programName.size()), programName.data(),
                 static_cast<int>(message.size()), message.data());
}

// Converts one listing into one table: the table goes to `output` and what was found to `log`,
// both as the listing is read.
void convertListing(brisel::cli::ListingInput& listing, brisel::cli::TableOutput& output,
                    brisel::table::LineList& log) {
    brisel::cli::TableStream table(output);
    brisel::cli::scanListing(listing, table, log);
    table.flush();
    output.finish();
}

class Converter {
public:
    explicit Converter(const Options& options) : m_options(options) {}

    /// Converts one listing to its output; false, with a message on standard error, when the
    /// listing could not be read or the table not written.
    bool convert(const std::string& listing) {
        // The log's lines, each after the listing's name when there are several.
        brisel::cli::PrintedLines printedLog(m_options.listings.size() > 1 ? listing : "");
        brisel::cli::DroppedLines unreadLog;
        brisel::table::LineList& log =
            m_options.printLog ? static_cast<brisel::table::LineList&>(printedLog) : unreadLog;
        try {
            auto input = listing == standardInputName ? brisel::cli::ListingInput::ofStandardInput()
                                                      : brisel::cli::ListingInput::ofFile(listing);
            brisel::cli::TableOutput output = openOutput(listing);
            convertListing(input, output, log);
            return true;
        } catch (const brisel::cli::FileError& error) {
            printedLog.flush();
            printError(error.what());
            return false;
        } catch (const std::bad_alloc&) {
            printedLog.flush();
            printError("cannot convert " + listing + ": not enough memory");
            return false;
        }
    }

private:
    brisel::cli::TableOutput openOutput(const std::string& listing) {
        if (m_options.outputDir) return brisel::cli::TableOutput(outputFileFor(listing));
        if (m_options.outputFile) return brisel::cli::TableOutput(*m_options.outputFile);
        return brisel::cli::TableOutput();
    }

    // DIR/NAME.brs; two listings of the same NAME would overwrite each other's table, so the
    // second one is refused.
    fs::path outputFileFor(const std::string& listing) {
        fs::path output = *m_options.outputDir / fs::path(listing).stem();
        output += ".brs";
        const auto [earlier, isNew] = m_writtenFor.emplace(output.lexically_normal(), listing);
        if (!isNew) {
            throw brisel::cli::FileError("cannot write " + output.string() +
                                         ": it already holds the table of " + earlier->second);
        }
        return output;
    }

    const Options& m_options;
    std::map<fs::path, std::string> m_writtenFor;
};

int printText(std::string_view text) {
    try {
        brisel::cli::writeStandardOutput(text);
        return 0;
    } catch (const brisel::cli::FileError& error) {
        printError(error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    brisel::cli::useBinaryStandardStreams();
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        printError(error.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", programName.data());
        return 2;
    }
    if (options.showHelp) return printText(helpText);
    if (options.showVersion) return printText(std::string(programName) + " " BRISEL_VERSION "\n");

    Converter converter(options);
    bool allWell = true;
    for (const auto& listing : options.listings) {
        if (!converter.convert(listing)) allWell = false;
    }
    return allWell ? 0 : 1;
}
