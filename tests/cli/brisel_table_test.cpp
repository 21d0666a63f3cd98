// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table end to end: the real executable, run through the shell on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner.h"

namespace brisel::cli::test {
namespace {

const fs::path examples = BRISEL_EXAMPLES;
const fs::path testData = BRISEL_TEST_DATA;
const fs::path exampleListing = examples / "chipmunks.txt";
const std::string exampleTable = readBytes(examples / "chipmunks.brs");

const std::string header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

// The first `count` lines of a text whose lines end in CR LF.
std::string firstLines(const std::string& text, int count) {
    std::string::size_type end = 0;
    for (int line = 0; line < count; ++line) end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

// The text with its CR LF line ends replaced by `ends` in turn, line by line.
std::string withLineEnds(const std::string& crlfText, const std::vector<std::string>& ends) {
    std::string text;
    std::size_t line = 0;
    for (std::size_t pos = 0; pos < crlfText.size();) {
        const auto end = crlfText.find("\r\n", pos);
        if (end == std::string::npos) return text + crlfText.substr(pos);
        text += crlfText.substr(pos, end - pos) + ends[line++ % ends.size()];
        pos = end + 2;
    }
    return text;
}

TEST(BriselTable, ExampleListingGivesItsTable) {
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
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const Outcome run = folder.run({"--log", c.listing.string()});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, readBytes(c.table));
        EXPECT_EQ(run.err, readBytes(c.log));
    }
}

TEST(BriselTable, LoadsLineEndsAndNulBytesAsTheWindowDoes) {
    const std::string listing = readBytes(exampleListing);
    const auto secondPage = listing.find('\f', 1);
    ASSERT_NE(secondPage, std::string::npos);
    struct Case {
        const char* name;
        std::string listing;
        std::string table;
    };
    const Case cases[] = {
        {"LF line ends", withLineEnds(listing, {"\n"}), exampleTable},
        {"CR line ends", withLineEnds(listing, {"\r"}), exampleTable},
        {"line ends mixed line by line", withLineEnds(listing, {"\r\n", "\n", "\r"}), exampleTable},
        {"no line break after the last line", listing.substr(0, listing.size() - 2), exampleTable},
        // The rows of the second page (M(t) on) are lost with the rest after the NUL byte.
        {"NUL byte ahead of the second page",
         listing.substr(0, secondPage) + '\0' + listing.substr(secondPage),
         firstLines(exampleTable, 14)},
        {"NUL byte first", '\0' + listing, ""},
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
        EXPECT_EQ(run.err, "");
    }
}

TEST(BriselTable, WritesOrReplacesTheOutputFile) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::perms permissionsBefore;  // of an out.brs there before; none: no such file
        std::string contentBefore;
        fs::perms permissionsAfter;
    };
    const auto readWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read;
    const auto ownerAndGroup =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const auto writeOnly = fs::perms::owner_write;
    const std::string listing = exampleListing.string();
    const Case cases[] = {
        {"-o to a new file", {"-o", "out.brs", listing}, fs::perms::none, "", readWrite},
        {"--output= form", {listing, "--output=out.brs"}, fs::perms::none, "", readWrite},
        {"over a longer file",
         {"-o", "out.brs", listing},
         readWrite,
         std::string(100000, 'x'),
         readWrite},
        {"keeping the old file's permissions",
         {"-o", "out.brs", listing},
         ownerAndGroup,
         "old",
         ownerAndGroup},
        {"over a file that may be written but not read",
         {"-o", "out.brs", listing},
         writeOnly,
         "old",
         writeOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        if (c.permissionsBefore != fs::perms::none) {
            writeBytes(folder / "out.brs", c.contentBefore);
            fs::permissions(folder / "out.brs", c.permissionsBefore);
        }
        const Outcome run = folder.run(c.args, {.shellSetup = "umask 022;"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readBytes(folder / "out.brs"), exampleTable);
        EXPECT_EQ(fs::status(folder / "out.brs").permissions(), c.permissionsAfter);
        EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"out.brs"})
            << "a temporary file was left";
    }
}

TEST(BriselTable, WritesTheFileThatALinkNamesAndKeepsTheLink) {
    ScratchFolder folder;
    writeBytes(folder / "real.brs", "old");
    fs::create_symlink("real.brs", folder / "link.brs");
    const Outcome run = folder.run({"-o", "link.brs", exampleListing.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.brs")));
    EXPECT_EQ(readBytes(folder / "real.brs"), exampleTable);
    EXPECT_EQ(entryNames(folder.path()), (std::vector<std::string>{"link.brs", "real.brs"}));
}

TEST(BriselTable, WritesOneTablePerListingIntoTheOutputFolder) {
    ScratchFolder folder;
    fs::create_directory(folder / "tables");
    fs::copy_file(exampleListing, folder / "grid-b.1991.txt");
    fs::copy_file(testData / "awkward-lines.txt", folder / "awkward");
    const Outcome run = folder.run({"--out-dir", "tables", "grid-b.1991.txt", "awkward"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(entryNames(folder / "tables"),
              (std::vector<std::string>{"awkward.brs", "grid-b.1991.brs"}));
    EXPECT_EQ(readBytes(folder / "tables/grid-b.1991.brs"), exampleTable);
    EXPECT_EQ(readBytes(folder / "tables/awkward.brs"), readBytes(testData / "awkward-lines.brs"));
}

TEST(BriselTable, MakesNoOutputFolderWhenNoListingCouldBeRead) {
    ScratchFolder folder;
    const Outcome run = folder.run({"--out-dir", "season/tables", "missing.txt", "season-*.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot read missing.txt: "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder / "season"));
    // The first listing that can be read makes it, the folders above it too.
    fs::copy_file(exampleListing, folder / "run.txt");
    EXPECT_EQ(folder.run({"--out-dir", "season/tables", "missing.txt", "run.txt"}).exitCode, 1);
    EXPECT_EQ(readBytes(folder / "season/tables/run.brs"), exampleTable);
}

TEST(BriselTable, RefusesASecondListingOfTheSameNameInTheOutputFolder) {
    ScratchFolder folder;
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::copy_file(exampleListing, folder / "a/run.txt");
    fs::copy_file(testData / "awkward-lines.txt", folder / "b/run.lst");
    const Outcome run = folder.run({"--out-dir", ".", "a/run.txt", "b/run.lst"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "brisel-table: cannot write " + (fs::path(".") / "run.brs").string() +
                           ": it already holds the table of a/run.txt\n");
    EXPECT_EQ(readBytes(folder / "run.brs"), exampleTable);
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
        fs::copy_file(exampleListing, folder / "chipmunks.txt");
        writeBytes(folder / "empty.txt", "");
        fs::create_directory(folder / "tables");
        const Outcome run = folder.run(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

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
    for (std::size_t start = 0; start <= header.size();) {
        const std::size_t comma = std::min(header.find(',', start), header.size());
        if (!columns.empty()) columns += comma == header.size() ? " and " : ", ";
        columns += header.substr(start, comma - start);
        start = comma + 1;
    }
    ASSERT_EQ(columns.substr(0, 14), "Listing, Model");
    // The help wraps its lines: compare it with its line breaks as blanks.
    std::string flowing = help.out;
    std::replace(flowing.begin(), flowing.end(), '\n', ' ');
    EXPECT_NE(flowing.find("the columns " + columns + ";"), std::string::npos) << columns;
}

TEST(BriselTable, RejectsWrongCommandLines) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::string listing = exampleListing.string();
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
        EXPECT_TRUE(entryNames(folder.path()).empty()) << "something was written";
    }
}

TEST(BriselTable, ReportsUnreadableListingsAndConvertsTheOthers) {
    struct Case {
        const char* name;
        std::string listing;
        std::string reason;
    };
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

        const Outcome run =
            folder.run({"--out-dir", "tables", "chipmunks.txt", c.listing, "awkward-lines.txt"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "brisel-table: cannot read " + c.listing + ": " + c.reason + "\n");
        EXPECT_EQ(entryNames(folder / "tables"),
                  (std::vector<std::string>{"awkward-lines.brs", "chipmunks.brs"}));
        EXPECT_EQ(readBytes(folder / "tables/chipmunks.brs"), exampleTable);

        const Outcome alone = folder.run({c.listing});
        EXPECT_EQ(alone.exitCode, 1);
        EXPECT_EQ(alone.out, "");
    }
}

TEST(BriselTable, LeavesEverythingAsItWasWhenATableCannotBeWritten) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        RunSetting setting;
        std::string errStart;
    };
    const std::string listing = exampleListing.string();
    const std::string bigListing = (testData / "awkward-lines.txt").string();
    // A file size limit makes the write fail half way; the signal it raises is ignored so that
    // the write reports the error instead.
    const std::string smallFileLimit = "trap '' XFSZ; ulimit -f 1;";
    const Case cases[] = {
        {"-o onto a full device",
         {"-o", "/dev/full", listing},
         {},
         "brisel-table: cannot write /dev/full: No space left on device\n"},
        {"standard output onto a full device",
         {listing},
         {.stdoutTo = "/dev/full"},
         "brisel-table: cannot write standard output: No space left on device\n"},
        {"help onto a full device",
         {"--help"},
         {.stdoutTo = "/dev/full"},
         "brisel-table: cannot write standard output: "},
        {"-o into a missing folder",
         {"-o", "missing/out.brs", listing},
         {},
         "brisel-table: cannot write missing/out.brs: No such file or directory\n"},
        {"-o through a regular file",
         {"-o", "file.txt/out.brs", listing},
         {},
         "brisel-table: cannot write file.txt/out.brs: Not a directory\n"},
        {"-o over a file without write permission",
         {"-o", "read-only.brs", listing},
         {},
         "brisel-table: cannot write read-only.brs: Permission denied\n"},
        {"-o onto a folder",
         {"-o", "folder", listing},
         {},
         "brisel-table: cannot write folder: Is a directory\n"},
        {"--out-dir below a regular file",
         {"--out-dir", "file.txt/tables", listing},
         {},
         "brisel-table: cannot create folder file.txt/tables: Not a directory\n"},
        {"--out-dir a regular file",
         {"--out-dir", "file.txt", listing},
         {},
         "brisel-table: cannot create folder file.txt: Not a directory\n"},
        {"-o over a file, the disk filling half way",
         {"-o", "file.txt", bigListing},
         {.shellSetup = smallFileLimit},
         "brisel-table: cannot write file.txt: File too large\n"},
        {"--out-dir over a file, the disk filling half way",
         {"--out-dir", "folder", bigListing},
         {.shellSetup = smallFileLimit},
         "brisel-table: cannot write folder/awkward-lines.brs: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        writeBytes(folder / "file.txt", "keep me\n");
        writeBytes(folder / "read-only.brs", "old table\r\n");
        fs::permissions(folder / "read-only.brs",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_directory(folder / "folder");
        writeBytes(folder / "folder/awkward-lines.brs", "old table\r\n");
        const auto before = folder.snapshot();

        const Outcome run = folder.run(c.args, c.setting);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart);
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

TEST(BriselTable, WritesNamesOfOpenFilesInPlace) {
    struct Case {
        const char* name;
        std::string command;
        std::string out;
    };
    const std::string listing = "'" + exampleListing.string() + "'";
    const Case cases[] = {
        {"/dev/stdout into a pipe", "{exe} " + listing + " -o /dev/stdout | cat > out",
         exampleTable},
        {"/dev/stdout after what the shell already wrote there",
         "{ printf 'before\\n'; {exe} " + listing + " -o /dev/stdout; } > out",
         "before\n" + exampleTable},
        {"/dev/fd/1 appended to",
         "printf 'before\\n' > out && {exe} " + listing + " -o /dev/fd/1 >> out",
         "before\n" + exampleTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        EXPECT_EQ(folder.shell(c.command), 0);
        EXPECT_EQ(readBytes(folder / "out"), c.out);
        EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"out"});
    }
}

// Pipes wait for the program at their other end, as with any command-line tool.
TEST(BriselTable, ReadsAndWritesPipes) {
    struct Case {
        const char* name;
        std::string command;
    };
    const std::string listing = "'" + exampleListing.string() + "'";
    const Case cases[] = {
        {"a process substitution, <(...)",
         "printf '%s\\n' 'exec \"$1\" <(cat \"$2\")' > run.sh && bash run.sh {exe} " + listing +
             " > out && rm run.sh"},
        {"a pipe named by /dev/stdin", "cat " + listing + " | {exe} /dev/stdin > out"},
        {"a FIFO written by another program",
         "mkfifo in && { cat " + listing + " > in & } && {exe} in > out; wait; rm in"},
        {"a FIFO as the output, read by another program",
         "mkfifo to && { cat to > out & } && {exe} -o to " + listing + "; wait; rm to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        EXPECT_EQ(folder.shell(c.command), 0);
        EXPECT_EQ(readBytes(folder / "out"), exampleTable);
        EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"out"});
    }
}

}  // namespace
}  // namespace brisel::cli::test
