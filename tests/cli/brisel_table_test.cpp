// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table end to end, the tables it writes: the real executable, run through the shell on
// real files, giving the example's and the fixtures' tables and logs, the line ends and NUL bytes
// read as the window reads them, standard input, and the log on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brisel_table_fixture.h"
#include "runner.h"

namespace brisel::cli::test {
namespace {

TEST(BriselTable, ExampleListingGivesItsTable) {
    // An empty expected table would let a run that prints nothing pass the comparison below, so
    // the test stops here first.
    ASSERT_FALSE(exampleTable.empty());
    ScratchFolder folder;
    const Outcome run = folder.run({exampleListing.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, exampleTable);
    EXPECT_EQ(run.err, "");
}

TEST(BriselTable, FixturesGiveTheirTableAndLog) {
    struct Case {
        const char* name;
        fs::path listing;
        fs::path table;
        fs::path log;
    };
    const Case cases[] = {
        {"awkward lines: repeats, See this, odd intervals, two sections, a long line",
         testData / "awkward-lines.txt", testData / "awkward-lines.brs",
         testData / "awkward-lines.log"},
        {"noisy listing: mixed line ends, a See line without model, a 4321-character line",
         testData / "voles-noisy.txt", testData / "voles-noisy.brs", testData / "voles-noisy.log"},
    };
    for (const Case& c : cases) {
        // The cases share the same EXPECT lines, so a failure needs this name to tell which
        // listing it came from.
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        // The log goes to standard error, so standard output can still be compared byte for byte
        // with the .brs file.
        const Outcome run = folder.run({"--log", c.listing.string()});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, readBytes(c.table));
        EXPECT_EQ(run.err, readBytes(c.log));
    }
}

TEST(BriselTable, LoadsLineEndsAndNulBytesAsTheWindowDoes) {
    const std::string listing = readBytes(exampleListing);
    // The search starts at offset 1 so that a form feed opening the listing is not taken for the
    // start of the second page. Without the check below, a failed search would make
    // substr(secondPage) throw.
    const auto secondPage = listing.find('\f', 1);
    ASSERT_NE(secondPage, std::string::npos);
    struct Case {
        const char* name;
        std::string listing;
        std::string table;
    };
    // The parentheses in '\0' + listing build a string first; "\r\n" + '\0' would be pointer
    // arithmetic by zero and lose the NUL byte. The literals after \xa0 are split because a hex
    // escape swallows the digits that follow, so "\xa0189" would not be the byte 0xA0 and then
    // 189. Dropping two bytes from the listing removes its last line break only while that is CR
    // LF.
    const Case cases[] = {
        {"LF line ends", withLineEnds(listing, {"\n"}), exampleTable},
        {"CR line ends", withLineEnds(listing, {"\r"}), exampleTable},
        {"line ends mixed line by line", withLineEnds(listing, {"\r\n", "\n", "\r"}), exampleTable},
        {"no line break after the last line", listing.substr(0, listing.size() - 2), exampleTable},
        // The rows of the second page (M(t) on) are lost with the rest after the NUL byte.
        {"NUL byte ahead of the second page",
         listing.substr(0, secondPage) + '\0' + listing.substr(secondPage),
         firstLines(exampleTable, 14)},
        // A NUL byte first is reported (BriselTableBadInput); after a line break it ends the text.
        {"NUL byte after an empty first line", "\r\n" + ('\0' + listing), ""},
        {"empty listing", "", ""},
        {"bytes above 127 in a label and the estimate line",
         " See model M(o) \x80\xa0\xc3\xa9\xff for details.\r\n"
         " Population estimate is    \xb5\xb5 with standard error 1,5\xb0\r\n",
         header + "\r\nM(o) \x80\xa0\xc3\xa9\xff.\t\xb5\xb5 \t1,5\xb0\t\t\t\t\r\n"},
        // 0xA0 is no blank to trim, also where char is signed.
        {"bytes above 127 ahead of interval bounds",
         " See model M(b) of the Monograph for details.\n"
         " Population estimate is    201 with standard error      9.8405\n\n"
         " Approximate 95 percent confidence interval  \xa0"
         "189 to \xa0"
         "229\n\n"
         " Profile likelihood interval \xa0"
         "188 to \xa0"
         "226\n",
         header + "\r\nM(b) of the Monograph.\t201 \t9.8405\t\xa0"
                  "189 \t\xa0"
                  "229\t\xa0"
                  "188 \t\xa0"
                  "226\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        writeBytes(folder / "listing.txt", c.listing);
        const Outcome run = folder.run({"listing.txt"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.table);
        // A listing that gives no estimate row is reported, and its table still written.
        const bool noRows = c.table.empty() || c.table == header + "\r\n";
        // The expected message follows from the expected table. The empty listing and the one
        // whose NUL byte follows an empty first line expect no table and so this message, and the
        // other cases expect silence. The exit code is 0 either way.
        EXPECT_EQ(run.err, noRows ? "brisel-table: listing.txt holds no estimate rows and no "
                                    "model-selection section\n"
                                  : "");
    }
}

TEST(BriselTable, ReadsStandardInput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path listing;
        std::string table;
    };
    const Case cases[] = {
        {"no listing named", {}, exampleListing, exampleTable},
        {"- as the listing", {"-"}, exampleListing, exampleTable},
        {"bytes above 127 and tabs",
         {"-"},
         testData / "awkward-lines.txt",
         readBytes(testData / "awkward-lines.brs")},
        {"- after --", {"--", "-"}, exampleListing, exampleTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const Outcome run = folder.run(c.args, {.input = c.listing});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.table);
        // Without --log even the awkward listing, which has a log of its own in the fixtures,
        // leaves standard error empty.
        EXPECT_EQ(run.err, "");
    }
}

TEST(BriselTable, PrintsTheLogOnStandardErrorWhenAsked) {
    const std::string exampleLog =
        "Model selection found\n"
        "M(o) of the Monograph. found\n"
        "M(h) of the Monograph. found\n"
        "M(b) of the Monograph. found\n"
        "M(bh) of the Monograph. found\n"
        "M(bh) Pollock & Otto (1983). found\n"
        "M(t) of the Monograph. found\n"
        "M(th) of Chao, Lee and Jeng (1992). found\n"
        "M(tb) of Lee and Chao (1994). found\n"
        "M(tbh) of Lee and Chao (1994). found\n";
    std::string namedLog;
    // Each pass copies one line with its line break and moves to the character after it: the first
    // line is 22 characters long, so pos goes from 0 to 22. The log has to end in a line break,
    // since a failed find would give npos + 1, which is 0, and start the loop again.
    for (std::size_t pos = 0; pos < exampleLog.size(); pos = exampleLog.find('\n', pos) + 1) {
        namedLog +=
            "chipmunks.txt: " + exampleLog.substr(pos, exampleLog.find('\n', pos) + 1 - pos);
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"without --log nothing", {"chipmunks.txt"}, ""},
        {"--log before the listing", {"--log", "chipmunks.txt"}, exampleLog},
        {"--log after the listing", {"chipmunks.txt", "--log"}, exampleLog},
        {"each line after its listing's name when there are several",
         {"--log", "--out-dir", "tables", "chipmunks.txt", "empty.txt"},
         namedLog +
             "brisel-table: empty.txt holds no estimate rows and no model-selection section\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        // The listing gets a plain name inside the scratch folder because the log lines start with
        // the name given on the command line.
        fs::copy_file(exampleListing, folder / "chipmunks.txt");
        writeBytes(folder / "empty.txt", "");
        fs::create_directory(folder / "tables");
        const Outcome run = folder.run(c.args);
        // The empty listing in the last case brings a message on standard error but does not make
        // the run fail.
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
}  // namespace brisel::cli::test
