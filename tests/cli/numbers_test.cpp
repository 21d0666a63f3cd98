// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table's workbooks and CSV files end to end: the format asked for by flag or by the
// output's name, one file per listing or all listings combined, standard output, the output
// folder, and outputs that cannot be written. The expected bytes come from the results writers
// given the table that the listing's own conversion gives, so each case shows that the right
// listings, under the right names, went into the right format and place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/writers.h"
#include "runner.h"
#include "table/convert.h"

namespace brisel::cli::test {
namespace {

// The build has to define both macros. Expected results are computed from the files in these
// folders, while the executable mostly works on copies in a scratch folder.
const fs::path examples = BRISEL_EXAMPLES;
const fs::path testData = BRISEL_TEST_DATA;

// The format a case expects: the tab-separated table itself, or one of the two exports that the
// results writers make from it.
enum class Kind { table, workbook, csv };

// One listing as the Listing column should name it.
struct NamedListing {
    // The file name without its folder and its last extension, so site/grid-b.1991.txt becomes
    // grid-b.1991, or "-" for standard input and pipes.
    std::string name;
    // Only read to work out the expected bytes, so it need not be the path that the command line
    // names.
    fs::path listing;
};

// Converts in the test's own process, without running the executable, which gives the end-to-end
// runs something independent of their command line to be compared with.
std::string tableOf(const fs::path& listing) {
    return table::convertListing(readBytes(listing)).table;
}

// What brisel-table should write for `runs` in the format `kind`.
std::string expectedBytes(Kind kind, const std::vector<NamedListing>& runs) {
    // The tables are joined in the order of the runs with nothing between them, and the names go
    // unused, as the tables are taken just as the conversion gives them.
    if (kind == Kind::table) {
        std::string tables;
        for (const NamedListing& run : runs) tables += tableOf(run.listing);
        return tables;
    }
    std::vector<results::NamedResults> named;
    for (const NamedListing& run : runs) {
        // Each row's model and M(t+1), which only the listing tells.
        std::vector<results::ListingRow> rows;
        // The callback fills rows while the conversion runs, so the conversion has a statement of
        // its own and is finished before readTable takes the table and the rows together. Both are
        // made anew for each run, so no row of one listing can slip into the next.
        const std::string table =
            table::convertListing(readBytes(run.listing), [&rows](const table::RowFacts& facts) {
                rows.push_back(results::listingRowOf(facts));
            }).table;
        named.push_back({run.name, results::readTable(table, rows)});
    }
    // The tests compare whole files byte for byte, so a workbook must come out the same each time
    // for the same results; anything that changes from run to run, such as the time of writing,
    // would break them.
    return kind == Kind::workbook ? results::workbookBytes(named) : results::csvBytes(named);
}

// Only used in failure messages, to say which format was expected.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::table:
            return "table";
        case Kind::workbook:
            return "workbook";
        case Kind::csv:
            return "csv";
    }
    // Reached only by a value outside the three enumerators. Having no default in the switch lets
    // a compiler warn when a new enumerator is not handled above.
    return "";
}

// A scratch folder holding the example as chipmunks.txt and as site/grid-b.1991.txt, and the
// sample listings.
void putListings(const ScratchFolder& folder) {
    // copy_file does not create folders, so site has to exist before a listing is copied into it.
    fs::create_directory(folder / "site");
    fs::copy_file(examples / "chipmunks.txt", folder / "chipmunks.txt");
    // The same bytes under a second name, so results that differ between the two copies can only
    // come from the name. The dot inside grid-b.1991 shows whether more than the last extension is
    // cut off.
    fs::copy_file(examples / "chipmunks.txt", folder / "site/grid-b.1991.txt");
    fs::copy_file(testData / "skinks-clean.txt", folder / "skinks-clean.txt");
    fs::copy_file(testData / "voles-noisy.txt", folder / "voles-noisy.txt");
    fs::copy_file(testData / "awkward-lines.txt", folder / "awkward-lines.txt");
}

TEST(Numbers, TheFlagOrTheOutputNameChoosesTheFormat) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path input;  // standard input
        std::string output;
        Kind kind;
        NamedListing run;
    };
    const NamedListing chipmunks{"chipmunks", examples / "chipmunks.txt"};
    const NamedListing skinks{"skinks-clean", testData / "skinks-clean.txt"};
    // An extension counts in any mix of capitals, and only the last one: out.csv.brs is a table.
    // The name .csv is all stem and no extension, as std::filesystem sees it too, so it also gives
    // a table. A --format flag wins over the name whether it stands before or after -o. The format
    // values themselves have to be in small letters, which RejectsWrongCommandLines covers.
    const Case cases[] = {
        {".xlsx", {"-o", "out.xlsx", "chipmunks.txt"}, {}, "out.xlsx", Kind::workbook, chipmunks},
        {".csv", {"-o", "out.csv", "skinks-clean.txt"}, {}, "out.csv", Kind::csv, skinks},
        {".XLSX in capitals",
         {"-o", "OUT.XLSX", "chipmunks.txt"},
         {},
         "OUT.XLSX",
         Kind::workbook,
         chipmunks},
        {".Csv in mixed case",
         {"--output=out.Csv", "chipmunks.txt"},
         {},
         "out.Csv",
         Kind::csv,
         chipmunks},
        {".brs", {"-o", "out.brs", "chipmunks.txt"}, {}, "out.brs", Kind::table, chipmunks},
        {"another extension",
         {"-o", "out.txt", "chipmunks.txt"},
         {},
         "out.txt",
         Kind::table,
         chipmunks},
        {"no extension", {"-o", "out", "chipmunks.txt"}, {}, "out", Kind::table, chipmunks},
        {"only the last extension counts",
         {"-o", "out.csv.brs", "chipmunks.txt"},
         {},
         "out.csv.brs",
         Kind::table,
         chipmunks},
        {"a name that is only an extension",
         {"-o", ".csv", "chipmunks.txt"},
         {},
         ".csv",
         Kind::table,
         chipmunks},
        {"--format csv over the name",
         {"--format", "csv", "-o", "out.txt", "chipmunks.txt"},
         {},
         "out.txt",
         Kind::csv,
         chipmunks},
        {"--format=xlsx over the name",
         {"--format=xlsx", "-o", "out.csv", "chipmunks.txt"},
         {},
         "out.csv",
         Kind::workbook,
         chipmunks},
        {"--format tsv over the name",
         {"-o", "out.xlsx", "--format", "tsv", "chipmunks.txt"},
         {},
         "out.xlsx",
         Kind::table,
         chipmunks},
        {"Listing named without folder and extension",
         {"-o", "out.csv", "site/grid-b.1991.txt"},
         {},
         "out.csv",
         Kind::csv,
         {"grid-b.1991", examples / "chipmunks.txt"}},
        {"standard input named -",
         {"-o", "out.xlsx", "-"},
         examples / "chipmunks.txt",
         "out.xlsx",
         Kind::workbook,
         {"-", examples / "chipmunks.txt"}},
        {"standard input, no listing given",
         {"-o", "out.csv"},
         testData / "skinks-clean.txt",
         "out.csv",
         Kind::csv,
         {"-", testData / "skinks-clean.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        putListings(folder);
        const Outcome run = folder.run(c.args, {.input = c.input});
        EXPECT_EQ(run.exitCode, 0);
        // With the output going to a file, nothing of it may appear on standard output as well.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readBytes(folder / c.output), expectedBytes(c.kind, {c.run}))
            << "not the " << kindName(c.kind) << " of " << c.run.name;
    }
}

// An editor's tabs in place of runs of blanks, or a spreadsheet's, change the table's cells but
// none of the exports' values: the workbook and the CSV file are those of the listing as printed.
TEST(Numbers, TabsForBlanksGiveTheSameNumbers) {
    ScratchFolder folder;
    fs::create_directory(folder / "tabbed");
    const std::string listing = readBytes(examples / "chipmunks.txt");
    std::string tabbed;
    for (std::size_t at = 0; at < listing.size();) {
        // Counts the blanks from here on: 0 on another character, which is then copied. A single
        // blank is copied too, and two or more become one tab, so "a  b c" turns into "a", a tab
        // and "b c". If only blanks are left, find_first_not_of gives npos, and adding the
        // difference puts at on npos, which ends the loop.
        const std::size_t blanks = listing.find_first_not_of(' ', at) - at;
        if (blanks >= 2) {
            tabbed += '\t';
            at += blanks;
        } else {
            tabbed += listing[at++];
        }
    }
    writeBytes(folder / "chipmunks.txt", listing);
    // Both copies are called chipmunks.txt, in different folders, so that the Listing column reads
    // the same in both exports. With different file names the comparison below would fail on the
    // names alone.
    writeBytes(folder / "tabbed/chipmunks.txt", tabbed);
    // If the tabs did not change the table, equal exports would prove nothing, so the test stops
    // here in that case.
    ASSERT_NE(tableOf(folder / "tabbed/chipmunks.txt"), tableOf(folder / "chipmunks.txt"));
    for (const char* extension : {".csv", ".xlsx"}) {
        SCOPED_TRACE(extension);
        const std::string asPrinted = std::string("printed") + extension;
        const std::string asTabbed = std::string("tabbed") + extension;
        EXPECT_EQ(folder.run({"-o", asPrinted, "chipmunks.txt"}).exitCode, 0);
        EXPECT_EQ(folder.run({"-o", asTabbed, "tabbed/chipmunks.txt"}).exitCode, 0);
        // EXPECT_EQ would print both files on a failure, and a workbook is binary; EXPECT_TRUE
        // only reports that they differ.
        EXPECT_TRUE(readBytes(folder / asPrinted) == readBytes(folder / asTabbed));
    }
}

TEST(Numbers, DashAsOutputIsStandardOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Kind kind;
        // In the order of the command line, which --combine keeps: the last case names
        // voles-noisy.txt first, so its rows have to come first.
        std::vector<NamedListing> runs;
    };
    const NamedListing chipmunks{"chipmunks", examples / "chipmunks.txt"};
    const NamedListing voles{"voles-noisy", testData / "voles-noisy.txt"};
    const Case cases[] = {
        {"-o - gives the table", {"-o", "-", "chipmunks.txt"}, Kind::table, {chipmunks}},
        {"--output=- gives the table", {"--output=-", "chipmunks.txt"}, Kind::table, {chipmunks}},
        {"-o - with --format csv",
         {"-o", "-", "--format", "csv", "chipmunks.txt"},
         Kind::csv,
         {chipmunks}},
        {"-o - with --format xlsx",
         {"--format", "xlsx", "-o", "-", "chipmunks.txt"},
         Kind::workbook,
         {chipmunks}},
        {"--format csv without -o", {"--format", "csv", "voles-noisy.txt"}, Kind::csv, {voles}},
        {"--combine to -o -",
         {"--combine", "--format", "csv", "-o", "-", "chipmunks.txt", "voles-noisy.txt"},
         Kind::csv,
         {chipmunks, voles}},
        {"--combine without -o",
         {"--combine", "--format", "xlsx", "voles-noisy.txt", "chipmunks.txt"},
         Kind::workbook,
         {voles, chipmunks}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        putListings(folder);
        // Taken after the listings are in place, so that a later difference can only come from the
        // run, for example a file actually called "-".
        const auto before = folder.snapshot();
        const Outcome run = folder.run(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, expectedBytes(c.kind, c.runs));
        EXPECT_EQ(folder.snapshot(), before) << "a file was written";
    }
}

// A listing without a file name of its own is named "-", as standard input is; its rows still
// take their model and M(t+1) from it.
TEST(Numbers, ListingsFromPipesAreNamedDash) {
    struct Case {
        const char* name;
        std::string command;
    };
    // The single quotes keep a path with blanks together as one word of the shell commands; the
    // path must not hold a single quote itself.
    const std::string listing = "'" + (testData / "two-analyses.txt").string() + "'";
    // {exe} marks where the executable goes. Process substitution is a bash feature, so that case
    // writes a small script and hands it to bash, with the executable as $1 and the listing as $2.
    // The named pipe is fed in the background because opening it for writing blocks until a reader
    // opens it. The status of that command is the one of rm at its end, so there the content of
    // out.csv is what shows that the conversion worked.
    const Case cases[] = {
        {"a process substitution, <(...)",
         "printf '%s\\n' 'exec \"$1\" -o out.csv <(cat \"$2\")' > run.sh && bash run.sh {exe} " +
             listing + " && rm run.sh"},
        {"a pipe named by /dev/stdin", "cat " + listing + " | {exe} -o out.csv /dev/stdin"},
        {"a named pipe",
         "mkfifo in && { cat " + listing + " > in & } && {exe} -o out.csv in; wait; rm in"},
        {"standard input through a pipe", "cat " + listing + " | {exe} -o out.csv -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        EXPECT_EQ(folder.shell(c.command), 0);
        // The pipe called in and /dev/stdin do have path names, yet their rows are expected under
        // "-" as well.
        EXPECT_EQ(readBytes(folder / "out.csv"),
                  expectedBytes(Kind::csv, {{"-", testData / "two-analyses.txt"}}));
    }
}

TEST(Numbers, OutputFolderGetsOneFilePerListingAndIsCreatedWhenMissing) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string folder;  // as given to --out-dir
        Kind kind;
        std::string extension;
    };
    const Case cases[] = {
        {"tables in a folder that exists", {}, "tables", Kind::table, ".brs"},
        {"workbooks in a folder that exists",
         {"--format", "xlsx"},
         "tables",
         Kind::workbook,
         ".xlsx"},
        {"CSV files in a folder that exists", {"--format=csv"}, "tables", Kind::csv, ".csv"},
        {"tables in a missing folder, named with a slash", {}, "new/", Kind::table, ".brs"},
        {"workbooks in a missing folder", {"--format", "xlsx"}, "new", Kind::workbook, ".xlsx"},
        {"CSV files in a missing folder and its missing parents",
         {"--format", "csv"},
         "new/2024/site-a",
         Kind::csv,
         ".csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        putListings(folder);
        fs::create_directory(folder / "tables");
        std::vector<std::string> args = c.options;
        // The options come first, then the folder and the listings. The listings are not in
        // alphabetical order, and one lies in a subfolder, which must not be repeated below the
        // output folder.
        args.insert(args.end(),
                    {"--out-dir", c.folder, "site/grid-b.1991.txt", "awkward-lines.txt"});
        const Outcome run = folder.run(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        const fs::path out = folder / c.folder;
        // The names are expected in alphabetical order, not in that of the command line, so this
        // relies on entryNames sorting them. Comparing the whole list also shows up a temporary
        // file left behind. Only the last extension is replaced: grid-b.1991.txt gives
        // grid-b.1991.csv, not grid-b.csv.
        EXPECT_EQ(entryNames(out), (std::vector<std::string>{"awkward-lines" + c.extension,
                                                             "grid-b.1991" + c.extension}));
        EXPECT_EQ(readBytes(out / ("grid-b.1991" + c.extension)),
                  expectedBytes(c.kind, {{"grid-b.1991", examples / "chipmunks.txt"}}));
        EXPECT_EQ(readBytes(out / ("awkward-lines" + c.extension)),
                  expectedBytes(c.kind, {{"awkward-lines", testData / "awkward-lines.txt"}}));
    }
}

TEST(Numbers, CombinesListingsIntoOneFileLeavingOutThoseThatCannotBeRead) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path input;  // standard input
        std::string output;
        Kind kind;
        // Only the listings that can be read, in command line order; those left out appear in err
        // instead.
        std::vector<NamedListing> runs;
        // 1 as soon as one listing could not be read, although the combined file is still written
        // from the others.
        int exitCode;
        std::string err;
    };
    const NamedListing chipmunks{"chipmunks", examples / "chipmunks.txt"};
    const NamedListing grid{"grid-b.1991", examples / "chipmunks.txt"};
    const NamedListing skinks{"skinks-clean", testData / "skinks-clean.txt"};
    const NamedListing voles{"voles-noisy", testData / "voles-noisy.txt"};
    const NamedListing awkward{"awkward-lines", testData / "awkward-lines.txt"};
    // --combine may also stand between the listings, as in the second case. In the last case site
    // is the folder that putListings creates, so reading it fails in another way than a name that
    // does not exist. The two errors are expected in command line order, with the readable listing
    // between them skipped over.
    const Case cases[] = {
        {"a workbook of four listings",
         {"--combine", "-o", "all.xlsx", "chipmunks.txt", "skinks-clean.txt", "voles-noisy.txt",
          "awkward-lines.txt"},
         {},
         "all.xlsx",
         Kind::workbook,
         {chipmunks, skinks, voles, awkward},
         0,
         ""},
        {"a CSV file, the listings in the order given",
         {"-o", "all.csv", "voles-noisy.txt", "--combine", "site/grid-b.1991.txt",
          "skinks-clean.txt"},
         {},
         "all.csv",
         Kind::csv,
         {voles, grid, skinks},
         0,
         ""},
        {"--format csv into a file of another name",
         {"--combine", "--format", "csv", "-o", "all.txt", "chipmunks.txt", "skinks-clean.txt"},
         {},
         "all.txt",
         Kind::csv,
         {chipmunks, skinks},
         0,
         ""},
        {"one listing",
         {"--combine", "-o", "all.xlsx", "skinks-clean.txt"},
         {},
         "all.xlsx",
         Kind::workbook,
         {skinks},
         0,
         ""},
        {"standard input among the listings",
         {"--combine", "-o", "all.csv", "chipmunks.txt", "-", "skinks-clean.txt"},
         testData / "voles-noisy.txt",
         "all.csv",
         Kind::csv,
         {chipmunks, {"-", testData / "voles-noisy.txt"}, skinks},
         0,
         ""},
        {"a missing listing reported and left out",
         {"--combine", "-o", "all.xlsx", "chipmunks.txt", "missing.txt", "skinks-clean.txt"},
         {},
         "all.xlsx",
         Kind::workbook,
         {chipmunks, skinks},
         1,
         "brisel-table: cannot read missing.txt: No such file or directory\n"},
        {"a folder and a missing listing in a CSV file",
         {"--combine", "-o", "all.csv", "site", "voles-noisy.txt", "missing.txt"},
         {},
         "all.csv",
         Kind::csv,
         {voles},
         1,
         "brisel-table: cannot read site: Is a directory\n"
         "brisel-table: cannot read missing.txt: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        putListings(folder);
        // The output already exists, so each case also shows that it is replaced as a whole: a
        // remainder of the old content, or an append to it, would fail the byte comparison.
        writeBytes(folder / c.output, "old");
        const Outcome run = folder.run(c.args, {.input = c.input});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(readBytes(folder / c.output), expectedBytes(c.kind, c.runs));
    }
}

TEST(Numbers, CombineOfNoReadableListingKeepsTheOldFile) {
    ScratchFolder folder;
    writeBytes(folder / "all.xlsx", "old workbook");
    const auto before = folder.snapshot();
    // Neither listing is created in the folder. A single readable one would be enough to have the
    // file replaced in spite of exit code 1, as the cases of the test above show; with none, the
    // old file has to stay.
    const Outcome run = folder.run({"--combine", "-o", "all.xlsx", "missing.txt", "gone.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "brisel-table: cannot read missing.txt: No such file or directory\n"
              "brisel-table: cannot read gone.txt: No such file or directory\n");
    EXPECT_EQ(folder.snapshot(), before);
}

TEST(Numbers, CombinedLogNamesEachListing) {
    ScratchFolder folder;
    putListings(folder);
    const Outcome run =
        folder.run({"--combine", "--log", "-o", "all.csv", "chipmunks.txt", "skinks-clean.txt"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = run.err;
    // 37 is the length of the expected line: 15 characters for "chipmunks.txt: " and 22 for the
    // rest with its line break.
    EXPECT_EQ(log.substr(0, 37), "chipmunks.txt: Model selection found\n");
    // The leading line break pins the name to the start of a line, so the text cannot match in the
    // middle of another one.
    EXPECT_NE(log.find("\nskinks-clean.txt: Model selection found\n"), std::string::npos) << log;
}

TEST(Numbers, RejectsWrongCommandLines) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // None of the listings named here exists in the folder. The command line therefore has to be
    // rejected before a listing is opened, or the run would complain about a file it cannot read
    // and end with 1 instead of 2.
    const Case cases[] = {
        {"--combine of tables",
         {"--combine", "a.txt", "b.txt"},
         "--combine writes a workbook or a CSV file"},
        {"--combine into a .brs file",
         {"--combine", "-o", "all.brs", "a.txt", "b.txt"},
         "--combine writes a workbook or a CSV file"},
        {"--combine with --format tsv over an .xlsx name",
         {"--combine", "--format", "tsv", "-o", "all.xlsx", "a.txt"},
         "--combine writes a workbook or a CSV file"},
        {"--combine into -o - without a format",
         {"--combine", "-o", "-", "a.txt"},
         "--combine writes a workbook or a CSV file"},
        {"--combine with --out-dir",
         {"--combine", "--format", "csv", "--out-dir", "d", "a.txt"},
         "--combine writes one file"},
        {"--combine with -o and --out-dir",
         {"--combine", "-o", "a.csv", "--out-dir", "d", "a.txt"},
         "-o and --out-dir cannot be used together"},
        {"an unknown format", {"--format", "ods", "a.txt"}, "unknown format 'ods'"},
        {"a format in capitals", {"--format", "XLSX", "a.txt"}, "unknown format 'XLSX'"},
        {"--format twice",
         {"--format", "csv", "--format", "xlsx", "a.txt"},
         "--format given more than once"},
        {"--format without a value", {"a.txt", "--format"}, "--format needs a value"},
        {"--format= empty", {"--format=", "a.txt"}, "--format needs a non-empty value"},
        {"-o - with two listings", {"-o", "-", "a.txt", "b.txt"}, "-o takes one listing"},
        {"a workbook of two listings without --combine",
         {"-o", "all.xlsx", "a.txt", "b.txt"},
         "-o takes one listing"},
        {"two listings to standard output without --combine",
         {"--format", "csv", "a.txt", "b.txt"},
         "several listings need --out-dir or --combine"},
        {"standard input into --out-dir workbooks",
         {"--format", "xlsx", "--out-dir", "d", "-"},
         "--out-dir needs listing files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const Outcome run = folder.run(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // 14 is the length of "brisel-table: ". For "--combine writes one file", 25 characters
        // long, the first 39 characters are compared, so a message may go on after the part given
        // in the case.
        EXPECT_EQ(run.err.substr(0, 14 + c.message.size()), "brisel-table: " + c.message)
            << run.err;
        EXPECT_NE(run.err.find("Try 'brisel-table --help'"), std::string::npos) << run.err;
        // Not even the folder d of the --out-dir cases may have been created.
        EXPECT_TRUE(entryNames(folder.path()).empty()) << "something was written";
    }
}

TEST(Numbers, AFailedWriteLeavesEverythingAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // How the shell runs the executable: where standard output goes, or commands to run before
        // it. An empty setting leaves both alone.
        RunSetting setting;
        // Compared as a prefix. Cases ending in ": " leave the reason open, and those with a line
        // break at the end fix the whole line.
        std::string errStart;
    };
    // A file size limit makes writing fail half way; the signal it raises is ignored so that
    // the write reports the error instead.
    const std::string smallFileLimit = "trap '' XFSZ; ulimit -f 4;";
    // /dev/full is a Linux device on which writes fail with "No space left on device". The unit of
    // ulimit -f depends on the shell: 4 means 2048 bytes with blocks of 512 and 4096 with blocks
    // of 1024. An ignored signal stays ignored in the programs the shell starts, which is why the
    // trap reaches the executable. The missing folders in these cases, the one for TMPDIR
    // included, are never created by the test.
    const Case cases[] = {
        {"a workbook onto a full device",
         {"-o", "/dev/full", "--format", "xlsx", "chipmunks.txt"},
         {},
         "brisel-table: cannot write /dev/full: No space left on device\n"},
        {"a CSV file to standard output on a full device",
         {"--format", "csv", "chipmunks.txt"},
         {.stdoutTo = "/dev/full"},
         "brisel-table: cannot write standard output: No space left on device\n"},
        {"a workbook through a regular file",
         {"-o", "file.txt/out.xlsx", "chipmunks.txt"},
         {},
         "brisel-table: cannot write file.txt/out.xlsx: Not a directory\n"},
        {"a CSV file into a missing folder",
         {"-o", "missing/out.csv", "chipmunks.txt"},
         {},
         "brisel-table: cannot write missing/out.csv: No such file or directory\n"},
        {"a combined workbook onto a folder",
         {"--combine", "--format", "xlsx", "-o", "folder", "chipmunks.txt", "skinks-clean.txt"},
         {},
         "brisel-table: cannot write folder: Is a directory\n"},
        {"a combined CSV file over a file without write permission",
         {"--combine", "-o", "read-only.csv", "chipmunks.txt", "skinks-clean.txt"},
         {},
         "brisel-table: cannot write read-only.csv: Permission denied\n"},
        {"a workbook over the old one, the disk filling half way",
         {"-o", "old.xlsx", "voles-noisy.txt"},
         {.shellSetup = smallFileLimit},
         "brisel-table: cannot write old.xlsx: "},
        {"a combined workbook over the old one, the disk filling half way",
         {"--combine", "-o", "old.xlsx", "voles-noisy.txt", "awkward-lines.txt"},
         {.shellSetup = smallFileLimit},
         "brisel-table: cannot write old.xlsx: "},
        {"a CSV file over the old one, the disk filling half way",
         {"--format", "csv", "--out-dir", "folder", "awkward-lines.txt"},
         {.shellSetup = smallFileLimit},
         "brisel-table: cannot write folder/awkward-lines.csv: File too large\n"},
        {"a workbook with no temporary folder for its parts",
         {"-o", "old.xlsx", "chipmunks.txt"},
         {.shellSetup = "TMPDIR=$PWD/missing; export TMPDIR;"},
         "brisel-table: cannot write old.xlsx: "},
        {"--out-dir through a regular file",
         {"--format", "xlsx", "--out-dir", "file.txt/tables", "chipmunks.txt"},
         {},
         "brisel-table: cannot create folder file.txt/tables: Not a directory\n"},
        {"--out-dir a regular file",
         {"--format", "csv", "--out-dir", "file.txt", "chipmunks.txt"},
         {},
         "brisel-table: cannot create folder file.txt: Not a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        putListings(folder);
        writeBytes(folder / "file.txt", "keep me\n");
        writeBytes(folder / "read-only.csv", "old CSV\r\n");
        // Needs a user other than root, whom permission bits do not stop. Renaming a new file over
        // this one would need write permission on the folder only, so an output written that way
        // still has to respect the bits of the old file to give the expected error.
        fs::permissions(folder / "read-only.csv",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        writeBytes(folder / "old.xlsx",
                   expectedBytes(Kind::workbook, {{"chipmunks", examples / "chipmunks.txt"}}));
        fs::create_directory(folder / "folder");
        // This is the very file that --out-dir folder would replace for awkward-lines.txt.
        writeBytes(folder / "folder/awkward-lines.csv", "old CSV\r\n");
        // Has to come after all of the setup above. Comparing the whole folder at the end covers
        // the old outputs as well as half-written or temporary files left next to them.
        const auto before = folder.snapshot();

        const Outcome run = folder.run(c.args, c.setting);
        EXPECT_EQ(run.exitCode, 1);
        // The workbook library may have said more before.
        const auto ours = run.err.find("brisel-table: ");
        // Without this check a run that says nothing of its own would make substr throw on npos,
        // instead of failing with the text that was printed.
        ASSERT_NE(ours, std::string::npos) << run.err;
        EXPECT_EQ(run.err.substr(ours, c.errStart.size()), c.errStart) << run.err;
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

#ifdef BRISEL_PYTHON
// Python's csv module reads the combined CSV file as R and pandas would: one record per model
// per listing, each with its listing's name and its N as the table printed it.
TEST(Numbers, CombinedCsvReadsBackInPython) {
    ScratchFolder folder;
    putListings(folder);
    // What the combined file should hold. The command below also names missing.txt, which has no
    // entry here, hence the exit code 1 although all.csv is written.
    const std::vector<NamedListing> runs = {{"chipmunks", examples / "chipmunks.txt"},
                                            {"grid-b.1991", examples / "chipmunks.txt"},
                                            {"skinks-clean", testData / "skinks-clean.txt"},
                                            {"voles-noisy", testData / "voles-noisy.txt"}};
    const Outcome run =
        folder.run({"--combine", "-o", "all.csv", "chipmunks.txt", "site/grid-b.1991.txt",
                    "skinks-clean.txt", "missing.txt", "voles-noisy.txt"});
    EXPECT_EQ(run.exitCode, 1);
    // newline='' when reading leaves the line ends to the csv module, and when writing keeps "\n"
    // as it is on any platform. Each record becomes its number of fields, its listing and its N,
    // so the header row gives 11|Listing|N.
    writeBytes(folder / "read.py",
               "import csv\n"
               "with open('all.csv', encoding='utf-8', newline='') as stream:\n"
               "    records = list(csv.reader(stream))\n"
               "with open('read.out', 'w', encoding='utf-8', newline='') as out:\n"
               "    for record in records:\n"
               "        out.write('%d|%s|%s\\n' % (len(record), record[0], record[3]))\n");
    ASSERT_EQ(folder.shell(std::string("'") + BRISEL_PYTHON + "' read.py"), 0);

    // The estimate rows of each listing's own table: seven cells below the header row.
    std::string expected = "11|Listing|N\n";
    for (const NamedListing& r : runs) {
        const std::string table = tableOf(r.listing);
        // Set back for each listing, as each table has its own header row; lines above it are not
        // counted even if they have seven cells.
        bool belowHeader = false;
        // Cuts the table at its CR LF line ends: a first line of 5 characters gives end = 5 and
        // continues at 7. Every line has to end that way, the last one too, since a failed find
        // would make npos + 2 wrap round to 1 and the loop would not end.
        for (std::size_t at = 0; at < table.size();) {
            const auto end = table.find("\r\n", at);
            const std::string line = table.substr(at, end - at);
            at = end + 2;
            std::vector<std::string> cells;
            for (std::size_t from = 0;;) {
                const auto tab = line.find('\t', from);
                // For the last cell tab is npos, and the huge count that results makes substr take
                // the rest of the line. Empty cells are kept, so a row with six tabs has seven
                // cells even when its intervals are missing.
                cells.push_back(line.substr(from, tab - from));
                if (tab == std::string::npos) break;
                from = tab + 1;
            }
            if (line.starts_with("Model\tN\t")) {
                belowHeader = true;
            } else if (belowHeader && cells.size() == 7) {
                // The table can print a blank after N, as in "201 ", which the CSV file does not
                // carry over.
                const std::string n = std::string(results::trimBlanks(cells[1]));
                expected += "11|" + r.name + "|" + n + "\n";
            }
        }
    }
    // Both texts are in command line order and then in table order, so a record that is missing,
    // doubled or out of place fails here too.
    EXPECT_EQ(readBytes(folder / "read.out"), expected);
}
#endif

}  // namespace
}  // namespace brisel::cli::test
