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

#include "exports.h"
#include "files.h"
#include "listing_bytes.h"
#include "options.h"
#include "table/line_ends.h"
#include "table/scan.h"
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

// The log's lines on standard error, each after the listing's name when there are several.
void printLog(std::string_view log, std::string_view listing, bool nameListing) {
    while (!log.empty()) {
        const auto end = log.find("\r\n");
        const std::string_view line = log.substr(0, end);
        if (nameListing) {
            std::fprintf(stderr, "%.*s: ", static_cast<int>(listing.size()), listing.data());
        }
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 2);
    }
}

class Converter {
public:
    explicit Converter(const Options& options) : m_options(options) {}

    /// Converts one listing to its output; false, with a message on standard error, when the
    /// listing could not be read or the table not written.
    bool convert(const std::string& listing) {
        try {
            const auto bytes = listing == brisel::cli::standardStreamName
                                   ? brisel::cli::ListingBytes::ofStandardInput()
                                   : brisel::cli::ListingBytes::ofFile(listing);
            // The table goes out as it is made; a workbook or CSV file needs it whole first.
            const bool numbers = m_options.format != Format::tsv;
            std::optional<brisel::cli::TableOutput> output;
            std::optional<brisel::cli::TableStream> stream;
            brisel::table::TextLineList wholeTable;
            brisel::table::LineList& table =
                numbers ? static_cast<brisel::table::LineList&>(wholeTable)
                        : stream.emplace(output.emplace(openOutput(listing)));
            brisel::table::TextLineList log;
            brisel::cli::DroppedLines unreadLog;
            brisel::table::LineList& logLines =
                m_options.printLog ? static_cast<brisel::table::LineList&>(log) : unreadLog;
            brisel::table::scan(brisel::table::cutAtNul(bytes.bytes()), table, logLines);
            if (numbers) {
                m_numbers.add(listing, wholeTable.text(), outputPathFor(listing));
            } else {
                stream->flush();
                output->finish();
            }
            if (m_options.printLog) printLog(log.text(), listing, m_options.listings.size() > 1);
            return true;
        } catch (const brisel::cli::FileError& error) {
            printError(error.what());
            return false;
        } catch (const std::bad_alloc&) {
            printError("cannot convert " + listing + ": not enough memory");
            return false;
        }
    }

    /// Writes the one file of all listings when combining; false, with a message on standard
    /// error, when it could not be written.
    bool finish() {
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

    // Where the output of `listing` goes; none for standard output.
    std::optional<fs::path> outputPathFor(const std::string& listing) {
        if (m_options.outputDir) return outputFileFor(listing);
        if (m_options.toStandardOutput()) return std::nullopt;
        return m_options.outputFile;
    }

    // DIR/NAME.brs (.xlsx, .csv); two listings of the same NAME would overwrite each other's
    // output, so the second one is refused.
    fs::path outputFileFor(const std::string& listing) {
        fs::path output = *m_options.outputDir / fs::path(listing).stem();
        output += brisel::cli::extensionOf(m_options.format);
        const auto [earlier, isNew] = m_writtenFor.emplace(output.lexically_normal(), listing);
        if (!isNew) {
            throw brisel::cli::FileError("cannot write " + output.string() +
                                         ": it already holds the table of " + earlier->second);
        }
        return output;
    }

    const Options& m_options;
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
    brisel::cli::useBinaryStandardStreams();
    Options options;
    try {
        options = brisel::cli::parseArguments(argc, argv);
    } catch (const brisel::cli::UsageError& error) {
        printError(error.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", programName.data());
        return 2;
    }
    if (options.showHelp) return printText(brisel::cli::helpText());
    if (options.showVersion) return printText(std::string(programName) + " " BRISEL_VERSION "\n");

    if (options.outputDir) {
        try {
            brisel::cli::createOutputFolder(*options.outputDir);
        } catch (const brisel::cli::FileError& error) {
            printError(error.what());
            return 1;
        }
    }

    Converter converter(options);
    bool allWell = true;
    for (const auto& listing : options.listings) {
        if (!converter.convert(listing)) allWell = false;
    }
    if (!converter.finish()) allWell = false;
    return allWell ? 0 : 1;
}
