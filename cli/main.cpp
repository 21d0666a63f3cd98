// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table: turns listings of the CAPTURE program into estimate tables, for batch work and
// scripts.
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exports.h"
#include "files.h"
#include "io/command_line.h"
#include "io/files.h"
#include "listing_input.h"
#include "options.h"
#include "table_stream.h"

namespace fs = std::filesystem;

namespace {

using brisel::cli::Format;
using brisel::cli::Options;

constexpr std::string_view programName = "brisel-table";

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
        brisel::cli::FoundLines log(
            m_options.printLog ? static_cast<brisel::table::LineList&>(printedLog) : unreadLog);
        try {
            auto input = listing == brisel::cli::standardStreamName
                             ? brisel::cli::ListingInput::ofStandardInput()
                             : brisel::cli::ListingInput::ofFile(brisel::io::pathOf(listing));
            if (m_options.format == Format::tsv) {
                brisel::cli::TableOutput output = openOutput(listing);
                convertListing(input, output, log);
            } else {
                // A workbook or CSV file is written as the rows are found, each with the facts
                // that only the listing tells.
                m_numbers.convert(input, brisel::cli::listingName(listing, input.isFile()), log,
                                  outputPathFor(listing));
            }
            printedLog.flush();
            // Input that is no listing (an empty or binary file, a workbook, a table) gives an
            // output without estimates: the user is told, and the output is still written.
            if (const std::string note =
                    brisel::results::noEstimatesNote(log.estimateRows(), log.sections());
                !note.empty()) {
                printError(listing + " " + note);
            }
            return true;
        } catch (const brisel::cli::OutputFailed& error) {
            printedLog.flush();
            printError(error.what());
            // The combined file cannot be made: the rest is not read, nothing is written.
            if (m_options.combine) m_stopped = true;
            return false;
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

    /// True once the run cannot go on: the combined output cannot be made.
    bool stopped() const { return m_stopped; }

    /// Writes the one file of all listings when combining; false, with a message on standard
    /// error, when it could not be written.
    bool finish() {
        if (m_stopped) return false;
        try {
            m_numbers.finish();
            return true;
        } catch (const brisel::cli::FileError& error) {
            printError(error.what());
            return false;
        } catch (const std::bad_alloc&) {
            const std::string name =
                m_options.toStandardOutput() ? "standard output" : m_options.outputFile->string();
            printError("cannot write " + name + ": not enough memory");
            return false;
        }
    }

private:
    brisel::cli::TableOutput openOutput(const std::string& listing) {
        const auto path = outputPathFor(listing);
        return path ? brisel::cli::TableOutput(*path) : brisel::cli::TableOutput();
    }

    // Where the output of `listing` goes; none for standard output. The output folder is made
    // when the first listing that could be opened needs it, so that a run that read none leaves
    // no empty folder behind.
    std::optional<fs::path> outputPathFor(const std::string& listing) {
        if (m_options.outputDir) {
            if (!m_folderMade) {
                brisel::cli::createOutputFolder(*m_options.outputDir);
                m_folderMade = true;
            }
            return outputFileFor(listing);
        }
        if (m_options.toStandardOutput()) return std::nullopt;
        return m_options.outputFile;
    }

    // DIR/NAME.brs (.xlsx, .csv); two listings of the same NAME would overwrite each other's
    // output, so the second one is refused.
    fs::path outputFileFor(const std::string& listing) {
        fs::path output = *m_options.outputDir / brisel::io::pathOf(listing).stem();
        output += brisel::cli::extensionOf(m_options.format);
        const auto [earlier, isNew] = m_writtenFor.emplace(output.lexically_normal(), listing);
        if (!isNew) {
            throw brisel::cli::FileError("cannot write " + output.string() +
                                         ": it already holds the table of " + earlier->second);
        }
        return output;
    }

    const Options& m_options;
    bool m_stopped = false;
    bool m_folderMade = false;
    std::map<fs::path, std::string> m_writtenFor;
    brisel::cli::NumbersOutput m_numbers{m_options};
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
    brisel::io::setUpStandardStreams();
    brisel::io::announceRunning();
    Options options;
    try {
        options = brisel::cli::parseArguments(brisel::io::commandLineArguments(argc, argv));
    } catch (const brisel::cli::UsageError& error) {
        printError(error.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", programName.data());
        return 2;
    }
    if (options.showHelp) return printText(brisel::cli::helpText());
    if (options.showVersion) return printText(std::string(programName) + " " BRISEL_VERSION "\n");

    Converter converter(options);
    bool allWell = true;
    for (const auto& listing : options.listings) {
        if (!converter.convert(listing)) allWell = false;
        if (converter.stopped()) break;
    }
    if (!converter.finish()) allWell = false;
    return allWell ? 0 : 1;
}
