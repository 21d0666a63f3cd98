// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table end to end, its command line: help and version, the columns as help lists them,
// wrong command lines rejected, and unreadable listings reported while the others are converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brisel_table_fixture.h"
#include "runner.h"

namespace brisel::cli::test {
namespace {

// Starts the program once or twice in a scratch folder for each case and compares the exit status,
// standard output and standard error with what a user should see. Three statuses carry the
// meaning: 0 when the run succeeds, 1 when a listing cannot be read, 2 when the command line
// itself is refused. SCOPED_TRACE adds the case's name to a failure message.
TEST(BriselTable, AnswersHelpAndVersion) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string outStart;
    };
    const Case cases[] = {
        {"--help", {"--help"}, "Usage: brisel-table [OPTION]... [LISTING]...\n"},
        {"-h", {"-h"}, "Usage: brisel-table [OPTION]... [LISTING]...\n"},
        {"--help among listings", {"a.txt", "--help", "b.txt"}, "Usage: brisel-table"},
        {"--version", {"--version"}, "brisel-table " BRISEL_VERSION "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const Outcome run = folder.run(c.args);
        EXPECT_EQ(run.exitCode, 0);
        // Only the start is compared, as the help goes on after its usage line. An output shorter
        // than outStart fails the comparison, since substr stops at the end of the text.
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(run.err, "");
    }
}

// The help (and so the manual page) names the CSV file's columns as the CSV file has them.
TEST(BriselTable, HelpListsTheColumnsAsTheyAre) {
    ScratchFolder folder;
    const Outcome help = folder.run({"--help"});
    const Outcome csv = folder.run({"--format", "csv", exampleListing.string()});
    const std::string header = csv.out.substr(0, csv.out.find("\r\n"));
    std::string columns;
    // Turns the header into running text: "a,b,c" has commas at 1 and 3 and size 5, so the passes
    // start at 0, 2 and 4 and give "a, b and c". The last name finds no further comma, takes
    // header.size() instead and sets start past it, which ends the loop.
    for (std::size_t start = 0; start <= header.size();) {
        const std::size_t comma = std::min(header.find(',', start), header.size());
        if (!columns.empty()) columns += comma == header.size() ? " and " : ", ";
        columns += header.substr(start, comma - start);
        start = comma + 1;
    }
    // Stops here when the CSV run gave no proper header, so that the failure points to the CSV and
    // not to the help.
    ASSERT_EQ(columns.substr(0, 14), "Listing, Model");
    // The help wraps its lines: compare it with its line breaks as blanks.
    std::string flowing = help.out;
    std::replace(flowing.begin(), flowing.end(), '\n', ' ');
    // The semicolon ends the searched text, so a help that names further columns after the last
    // one fails too.
    EXPECT_NE(flowing.find("the columns " + columns + ";"), std::string::npos) << columns;
}

TEST(BriselTable, RejectsWrongCommandLines) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::string listing = exampleListing.string();
    // Where a case names an input file it is the readable example, so the refusal can only come
    // from how the options are put together.
    const Case cases[] = {
        {"two listings without --out-dir", {listing, listing}},
        {"-o with two listings", {"-o", "out.brs", listing, listing}},
        {"- with --out-dir", {"--out-dir", ".", "-"}},
        {"--out-dir and standard input", {"--out-dir", "."}},
        {"-o and --out-dir together", {"-o", "out.brs", "--out-dir", ".", listing}},
        {"-o without a file", {listing, "-o"}},
        {"-o with an empty file name", {"-o", "", listing}},
        {"--out-dir without a folder", {listing, "--out-dir"}},
        {"-o twice", {"-o", "out.brs", "-o", "other.brs", listing}},
        {"an unknown option", {"--tabs", listing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const Outcome run = folder.run(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, 14), "brisel-table: ");
        EXPECT_NE(run.err.find("Try 'brisel-table --help'"), std::string::npos) << run.err;
        // The output names lie inside the scratch folder, so a table written before the whole
        // command line was checked would show here.
        EXPECT_TRUE(entryNames(folder.path()).empty()) << "something was written";
    }
}

TEST(BriselTable, ReportsUnreadableListingsAndConvertsTheOthers) {
    struct Case {
        const char* name;
        std::string listing;
        std::string reason;
    };
    // The last case uses the copied chipmunks.txt as if it were a folder.
    const Case cases[] = {
        {"missing listing", "missing.txt", "No such file or directory"},
        {"folder as listing", "folder", "Is a directory"},
        {"listing below a regular file", "chipmunks.txt/x.txt", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        fs::create_directory(folder / "folder");
        fs::create_directory(folder / "tables");
        fs::copy_file(exampleListing, folder / "chipmunks.txt");
        fs::copy_file(testData / "awkward-lines.txt", folder / "awkward-lines.txt");

        // The bad listing stands between two good ones, so the run has to carry on after the
        // failure.
        const Outcome run =
            folder.run({"--out-dir", "tables", "chipmunks.txt", c.listing, "awkward-lines.txt"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "brisel-table: cannot read " + c.listing + ": " + c.reason + "\n");
        EXPECT_EQ(entryNames(folder / "tables"),
                  (std::vector<std::string>{"awkward-lines.brs", "chipmunks.brs"}));
        EXPECT_EQ(readBytes(folder / "tables/chipmunks.brs"), exampleTable);

        // Without --out-dir there is no output folder in play, and a failed listing must still put
        // nothing on standard output.
        const Outcome alone = folder.run({c.listing});
        EXPECT_EQ(alone.exitCode, 1);
        EXPECT_EQ(alone.out, "");
    }
}

}  // namespace
}  // namespace brisel::cli::test
