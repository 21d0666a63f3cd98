// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::cli {

/// The name that stands for standard input among the listings and for standard output after -o.
inline constexpr std::string_view standardStreamName = "-";

/// A command line that cannot be carried out; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What brisel-table writes for a listing.
enum class Format {
    tsv,   ///< the tab-separated table, byte for byte as the window saves it (.brs)
    xlsx,  ///< an Excel workbook of the numbers
    csv,   ///< a CSV file of the numbers
};

/// The command line, checked.
struct Options {
    std::vector<std::string> listings;                ///< at least one; "-" is standard input
    std::optional<std::filesystem::path> outputFile;  ///< -o; "-" is standard output
    std::optional<std::filesystem::path> outputDir;   ///< --out-dir
    Format format = Format::tsv;  ///< from --format, else from the -o file's extension
    bool combine = false;         ///< one workbook or CSV of all listings
    bool printLog = false;
    bool showHelp = false;
    bool showVersion = false;

    /// True when the output (the one table, or the combined file) goes to standard output.
    bool toStandardOutput() const { return !outputFile || *outputFile == standardStreamName; }
};

/// Reads and checks the command line (the arguments after the program's name, in UTF-8). A
/// listing holding `*` or `?` stands for the files that match it where the shell leaves that to
/// the program (Windows). Throws UsageError for a command line that cannot be carried out; with
/// --help or --version the rest is not checked.
Options parseArguments(const std::vector<std::string>& arguments);

/// The format that a file name asks for by its extension: ".xlsx" and ".csv", in any case,
/// name theirs; anything else, no extension included, is the table.
Format formatOfName(const std::filesystem::path& file);

/// The extension of files written in `format`: ".brs", ".xlsx" or ".csv".
std::string_view extensionOf(Format format);

/// The text of --help, laid out as help2man reads it.
std::string_view helpText();

}  // namespace brisel::cli
