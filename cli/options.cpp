// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <algorithm>
#include <utility>

#include "io/command_line.h"
#include "io/files.h"

namespace fs = std::filesystem;

namespace brisel::cli {
namespace {

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
std::optional<std::string> optionValue(std::string_view arg, std::string_view shortName,
                                       std::string_view longName, std::size_t& index,
                                       const std::vector<std::string>& arguments) {
    // The result is empty when `arg` is some other option, so parseArguments can try one option
    // after another; `index` moves only on a match.
    std::string value;
    if (arg == shortName || arg == longName) {
        if (index + 1 >= arguments.size()) throw UsageError(std::string(arg) + " needs a value");
        // The next argument is taken whatever it looks like: "-o --log" writes to a file named
        // "--log". Advancing `index` keeps the caller's loop from parsing the value again as an
        // argument.
        value = arguments[++index];
    } else if (arg.size() > longName.size() && arg.starts_with(longName) &&
               arg[longName.size()] == '=') {
        // For "--format=csv" the name has 8 characters, so the value starts at 9 and is "csv".
        // "--formats=csv" does not match, as its character at 8 is "s". The short name has no such
        // form: "-o=x" ends as an unknown option.
        value = arg.substr(longName.size() + 1);
    } else {
        return std::nullopt;
    }
    // Reached by "--output=" as well as by an empty separate argument, so later code can rely on a
    // value with at least one character.
    if (value.empty()) throw UsageError(std::string(longName) + " needs a non-empty value");
    return value;
}

// The match is exact, so "CSV" is refused here, while a file name's extension is accepted in
// either case by formatOfName.
Format formatNamed(std::string_view name) {
    if (name == "tsv") return Format::tsv;
    if (name == "xlsx") return Format::xlsx;
    if (name == "csv") return Format::csv;
    throw UsageError("unknown format '" + std::string(name) + "'; use tsv, xlsx or csv");
}

// Changes only the ASCII letters, whatever the locale, and leaves the bytes of other characters as
// they are.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// The combinations that cannot be carried out, each refused with what to do instead.
void checkCombination(const Options& options) {
    // Tests whether -o was given at all, so "-o -" is refused beside --out-dir too.
    if (options.outputFile && options.outputDir) {
        throw UsageError("-o and --out-dir cannot be used together");
    }
    if (options.combine) {
        if (options.outputDir) {
            throw UsageError("--combine writes one file: use -o FILE, not --out-dir");
        }
        if (options.format == Format::tsv) {
            throw UsageError(
                "--combine writes a workbook or a CSV file: give --format xlsx or --format csv, "
                "or an -o FILE ending in .xlsx or .csv");
        }
        // Combining ends the checks here: the rules below limit several listings to --out-dir,
        // whereas a combined run puts them all in one output.
        return;
    }
    // The next check would refuse this case too; coming first, this one gives the message that
    // names -o.
    if (options.outputFile && options.listings.size() > 1) {
        throw UsageError("-o takes one listing; use --out-dir or --combine for several");
    }
    if (!options.outputDir && options.listings.size() > 1) {
        throw UsageError("several listings need --out-dir or --combine");
    }
    if (options.outputDir) {
        // Each output in the folder is named after its listing's file, and standard input has
        // none. As parseArguments puts standard input in an empty list, --out-dir without a
        // listing is refused here as well.
        for (const auto& listing : options.listings) {
            if (listing == standardStreamName) {
                throw UsageError("--out-dir needs listing files, not standard input");
            }
        }
    }
}

}  // namespace

// Works in three steps: the loop collects what was given, then the missing listing and format are
// filled in, and last the combination is checked. Wrong input throws UsageError, which main turns
// into exit status 2.
Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    // Kept apart from options.format so that a second --format can be noticed, and so that a given
    // format wins over the extension of the -o file, in whichever order the two come.
    std::optional<Format> chosenFormat;
    bool onlyListings = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view arg = arguments[index];
        // The standard stream's name is tested before the dash, or it would be taken for an
        // option. An empty argument has no dash and counts as a listing.
        if (onlyListings || arg == standardStreamName || !arg.starts_with('-')) {
            // One argument can add several listings, so the later checks count what was found, not
            // what was typed: a pattern that gives two files needs --out-dir or --combine.
            for (auto& listing : io::filesMatching(arguments[index])) {
                options.listings.push_back(std::move(listing));
            }
        } else if (arg == "--") {
            // From here on every argument is a listing, which lets a file name begin with a dash.
            onlyListings = true;
        } else if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
        } else if (arg == "--version") {
            options.showVersion = true;
        } else if (arg == "--log") {
            options.printLog = true;
        } else if (arg == "--combine") {
            options.combine = true;
        } else if (auto file = optionValue(arg, "-o", "--output", index, arguments)) {
            if (options.outputFile) throw UsageError("-o given more than once");
            options.outputFile = io::pathOf(*file);
        } else if (auto dir = optionValue(arg, "--out-dir", "--out-dir", index, arguments)) {
            // Repeating an option that takes a value is an error instead of the last one winning;
            // repeating a plain switch such as --log changes nothing.
            if (options.outputDir) throw UsageError("--out-dir given more than once");
            options.outputDir = io::pathOf(*dir);
        } else if (auto format = optionValue(arg, "--format", "--format", index, arguments)) {
            if (chosenFormat) throw UsageError("--format given more than once");
            chosenFormat = formatNamed(*format);
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    // Returns before the defaults and the combination check, so "--help -o a --out-dir b" still
    // shows the help. Errors found in the loop come first: "--help --bogus" is refused.
    if (options.showHelp || options.showVersion) return options;

    // Must come before the check, which counts the listings and looks for standard input among
    // them.
    if (options.listings.empty()) options.listings.emplace_back(standardStreamName);
    if (chosenFormat) {
        options.format = *chosenFormat;
    } else if (!options.toStandardOutput()) {
        // Taking the value relies on toStandardOutput() being true whenever no -o was given, also
        // with --out-dir.
        options.format = formatOfName(*options.outputFile);
    }
    // Comes last because the rule for --combine needs the final format: "--combine -o all.csv"
    // passes only since the extension has set it to csv.
    checkCombination(options);
    return options;
}

// Only the last extension counts: "OUT.XLSX" gives xlsx, "run.csv.txt" gives tsv, and so does a
// name without an extension.
Format formatOfName(const fs::path& file) {
    const std::string extension = lowerCase(file.extension().string());
    if (extension == ".xlsx") return Format::xlsx;
    if (extension == ".csv") return Format::csv;
    return Format::tsv;
}

std::string_view extensionOf(Format format) {
    // With no default case, compilers that warn about unhandled enumerators can point here when a
    // format is added. The return after the switch covers tsv.
    switch (format) {
        case Format::xlsx:
            return ".xlsx";
        case Format::csv:
            return ".csv";
        case Format::tsv:
            break;
    }
    return ".brs";
}

std::string_view helpText() {
    // A string literal lives as long as the program, so the returned view never dangles. The text
    // is written by hand: a change to the options in parseArguments or to the rules in
    // checkCombination has to be repeated here.
    return "Usage: brisel-table [OPTION]... [LISTING]...\n"
           "Turn the text listing of the CAPTURE capture-recapture program into a tab-separated\n"
           "table: the model-selection section and one row of estimates per model. Or write\n"
           "the estimates as numbers, in an Excel workbook or a CSV file.\n"
           "\n"
           "With no LISTING, or when LISTING is -, read standard input. The output goes to\n"
           "standard output; the table's lines end in CR LF.\n"
           "\n"
           "  -o, --output FILE     write to FILE instead; - is standard output\n"
           "      --out-dir DIR     write one NAME.brs (NAME.xlsx, NAME.csv) per listing into\n"
           "                        DIR, NAME being the listing's file name without its last\n"
           "                        extension; DIR and its parents are created when missing\n"
           "      --format FORMAT   tsv (the table), xlsx (an Excel workbook) or csv; without\n"
           "                        it, an -o FILE ending in .xlsx or .csv gives that format\n"
           "                        and any other name the table\n"
           "      --combine         write all listings into one workbook or CSV file (to -o\n"
           "                        FILE or standard output), one row per model per listing\n"
           "      --log             also print what was found to standard error\n"
           "  -h, --help            print this help and exit\n"
           "      --version         print the version and exit\n"
           "\n"
           "The table is an exact copy of the listing's values. The workbook (sheets\n"
           "\"Estimates\" and \"Model selection\") and the CSV file hold them as numbers, with\n"
           "the columns Listing, Model, Label, N, SE, 95% CI lower, 95% CI upper,\n"
           "likelihood lower, likelihood upper, M(t+1) and Appropriate; the Listing column\n"
           "names the listing's file without folder and extension, or - for standard input.\n"
           "The CSV file is UTF-8 without byte-order mark, separated by commas, with a\n"
           "decimal point and CR LF line ends. Both are written as the listing is read.\n"
           "\n"
           "Only workbooks and CSV files can be combined. A listing that cannot be read is\n"
           "reported and left out; the others are still written. A combined workbook that\n"
           "would pass a sheet's 1,048,576 rows stops there: nothing is written.\n"
           "\n"
           "A listing that holds no estimate rows is reported on standard error; what it\n"
           "gives is still written.\n"
           "\n"
           "An existing file is replaced only once the whole output has been written.\n"
           "\n"
           "Exit status: 0 when all went well, 1 when a listing could not be read or an\n"
           "output not written, 2 when the command line is wrong.\n";
}

}  // namespace brisel::cli
