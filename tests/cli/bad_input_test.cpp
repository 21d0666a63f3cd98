// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table given bad listings and bad places to write to: the exit status, what it says on
// standard error, and that no file was changed, added or removed. The cases that
// brisel_table_test.cpp already shows are not repeated here.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "runner.h"

namespace brisel::cli::test {
namespace {

const fs::path examples = BRISEL_EXAMPLES;
const fs::path testData = BRISEL_TEST_DATA;
const std::string exampleListing = readBytes(examples / "chipmunks.txt");
const std::string exampleTable = readBytes(examples / "chipmunks.brs");
const std::string headerRow =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
    "likelyhood\r\n";

// Bytes from a fixed seed, the same on every machine; without NUL bytes unless `withNul`.
std::string randomBytes(unsigned seed, std::size_t size, bool withNul) {
    std::mt19937 random(seed);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const auto byte = static_cast<char>(random() & 0xff);
        if (byte != '\0' || withNul) bytes += byte;
    }
    return bytes;
}

// A line of 1 MiB whose words past the 4096 bytes that are read of a line could start an
// estimate block or a model-selection section if they were read.
std::string megabyteLine() {
    const std::string words =
        " See model M(q) Model selection criteria. Population estimate is 5 with standard error 1";
    return std::string((1 << 20) - words.size(), 'x') + words;
}

// `count` lines, each naming a model of its own after "See ", and no estimate line anywhere.
std::string seeLinesOnly(int count) {
    std::string text;
    for (int line = 0; line < count; ++line)
        text += " See model M(t" + std::to_string(line) + ")\n";
    return text;
}

// About `size` bytes of lines of "x" ahead of `listing`.
std::string afterFiller(std::size_t size, const std::string& listing) {
    const std::string line = std::string(98, 'x') + "\r\n";
    std::string text;
    text.reserve(size + listing.size());
    while (text.size() < size) text += line;
    return text + listing;
}

// The bytes of a file, read in one go: listings here run to hundreds of megabytes.
std::string wholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TEST(BriselTableBadInput, ConvertsOddListingsAsTheyAre) {
    struct Case {
        const char* name;
        std::string listing;  // written to listing.txt
        fs::path source;      // read instead of listing.txt when not empty
        std::string table;
        bool alsoPiped = true;  // also given on standard input
        // What the user is told on standard error, after the listing's name.
        std::string note = "";
    };
    const std::string nothingFound = " holds no estimate rows and no model-selection section\n";
    const Case cases[] = {
        {"an executable, cut at its first NUL", "", "/bin/true", "", true, nothingFound},
        {"random bytes without NUL", randomBytes(2026, 1 << 16, false), {}, "", true, nothingFound},
        {"random bytes with NULs", randomBytes(7, 1 << 16, true), {}, "", true, nothingFound},
        {"an empty file", "", {}, "", true, nothingFound},
        {"random bytes, then a listing",
         randomBytes(2026, 1 << 16, false) + "\r\n" + exampleListing,
         {},
         exampleTable},
        {"lines of 1 MiB around a listing, words past their first 4096 bytes unread",
         megabyteLine() + "\n" + exampleListing + megabyteLine(),
         {},
         exampleTable},
        {"See lines that never reach an estimate line",
         seeLinesOnly(200000),
         {},
         headerRow,
         true,
         nothingFound},
        // brisel-table sets no size limit of its own.
        {"a listing of 300 MiB",
         afterFiller(std::size_t{300} << 20, exampleListing),
         {},
         exampleTable,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const fs::path source = c.source.empty() ? folder / "listing.txt" : c.source;
        if (c.source.empty()) writeBytes(source, c.listing);
        // A named file and standard input: two ways in.
        const Outcome named = folder.run({source.string()});
        EXPECT_EQ(named.exitCode, 0);
        EXPECT_TRUE(named.out == c.table) << named.out.size() << " bytes, not " << c.table.size();
        EXPECT_EQ(named.err, c.note.empty() ? "" : "brisel-table: " + source.string() + c.note);
        if (c.alsoPiped) {
            const Outcome piped = folder.run({}, {.input = source});
            EXPECT_EQ(piped.exitCode, 0);
            EXPECT_TRUE(piped.out == c.table)
                << piped.out.size() << " bytes, not " << c.table.size();
            EXPECT_EQ(piped.err, c.note.empty() ? "" : "brisel-table: -" + c.note);
        }
        EXPECT_EQ(entryNames(folder.path()), c.source.empty()
                                                 ? std::vector<std::string>{"listing.txt"}
                                                 : std::vector<std::string>{})
            << "a file was added or removed";
        if (c.source.empty()) {
            EXPECT_TRUE(wholeFile(source) == c.listing) << "the listing changed";
        }
    }
}

// Windows files have no permission bit that keeps their owner from reading them.
#ifndef _WIN32
TEST(BriselTableBadInput, ReportsAListingWithoutReadPermission) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, who may read any file: a missing read permission "
                        "cannot fail";
    }
    ScratchFolder folder;
    writeBytes(folder / "locked.txt", exampleListing);
    fs::permissions(folder / "locked.txt", fs::perms::owner_write);
    fs::create_directory(folder / "tables");
    const Outcome run = folder.run({"locked.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "brisel-table: cannot read locked.txt: Permission denied\n");
    fs::permissions(folder / "locked.txt", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readBytes(folder / "locked.txt"), exampleListing);
}
#endif

TEST(BriselTableBadInput, LeavesEverythingAsItWasWhenATableCannotBeWritten) {
    struct Case {
        const char* name;
        std::string output;
        std::string shellSetup;
        std::string reason;
    };
    // A file size limit makes the write fail half way; the signal it raises is ignored so that
    // the write reports the error instead.
    const std::string smallFileLimit = "trap '' XFSZ; ulimit -f 1;";
    const Case cases[] = {
        {"a name longer than the file system takes", std::string(300, 'n') + ".brs", "",
         "File name too long"},
        {"a folder name longer than the file system takes", std::string(300, 'd') + "/out.brs", "",
         "File name too long"},
        {"a new file, the size limit reached half way", "new.brs", smallFileLimit,
         "File too large"},
        {"a file through a link, the size limit reached half way", "link.brs", smallFileLimit,
         "File too large"},
    };
    const std::string bigListing = (testData / "awkward-lines.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        writeBytes(folder / "real.brs", "old table\r\n");
        fs::create_symlink("real.brs", folder / "link.brs");
        const auto before = folder.snapshot();
        const Outcome run = folder.run({"-o", c.output, bigListing}, {.shellSetup = c.shellSetup});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "brisel-table: cannot write " + c.output + ": " + c.reason + "\n");
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

TEST(BriselTableBadInput, WritesTheFileThatALinkNamesBeforeThatFileIsThere) {
    ScratchFolder folder;
    fs::create_symlink("target.brs", folder / "link.brs");
    const Outcome run = folder.run({"-o", "link.brs", (examples / "chipmunks.txt").string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.brs")));
    EXPECT_EQ(readBytes(folder / "target.brs"), exampleTable);
    EXPECT_EQ(entryNames(folder.path()), (std::vector<std::string>{"link.brs", "target.brs"}));
}

// Under a lowered address-space limit a listing of any size converts, since it is read a block
// at a time, on as many threads as the memory allows; a listing whose rows wait for more than
// that memory fails alone: the next listing is converted, and nothing is left of the failed one.
TEST(BriselTableBadInput, RunningOutOfMemoryFailsThatListingOnly) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front: an address-space "
                        "limit stops the process before it converts anything";
    }
    ScratchFolder folder;
    writeBytes(folder / "big.txt", afterFiller(std::size_t{64} << 20, exampleListing));
    // 64 MB of whole runs, which the scan cuts into pieces for its threads.
    std::string runs;
    while (runs.size() < (std::size_t{64} << 20)) runs += exampleListing;
    writeBytes(folder / "runs.txt", runs);
    runs = {};
    const Outcome unlimited = folder.run({"runs.txt"});
    ASSERT_EQ(unlimited.exitCode, 0);
    // Two million "See " lines: 20 MB of labels, which wait for the estimate line at the end.
    std::string seeLines = seeLinesOnly(2'000'000);
    writeBytes(folder / "nothing-follows.txt", seeLines);
    writeBytes(folder / "waiting.txt", seeLines + exampleListing);
    seeLines = {};
    writeBytes(folder / "small.txt", exampleListing);
    fs::create_directory(folder / "tables");
    const Outcome run = folder.run({"--out-dir", "tables", "big.txt", "runs.txt",
                                    "nothing-follows.txt", "waiting.txt", "small.txt"},
                                   {.shellSetup = "ulimit -v 32768;"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "brisel-table: nothing-follows.txt holds no estimate rows and no model-selection "
              "section\nbrisel-table: cannot convert waiting.txt: not enough memory\n");
    EXPECT_EQ(
        entryNames(folder / "tables"),
        (std::vector<std::string>{"big.brs", "nothing-follows.brs", "runs.brs", "small.brs"}));
    EXPECT_EQ(readBytes(folder / "tables/big.brs"), exampleTable);
    EXPECT_TRUE(readBytes(folder / "tables/runs.brs") == unlimited.out)
        << "not the table that the run without a limit wrote";
    EXPECT_EQ(readBytes(folder / "tables/nothing-follows.brs"), headerRow);
    EXPECT_EQ(readBytes(folder / "tables/small.brs"), exampleTable);
}

// A listing that another program cuts short or replaces while brisel-table reads it gives an
// error for that listing, never a crash, and an output file keeps its old table. brisel-table
// writes as it reads, so a pipe that is not drained stops it part-way: the listing is changed
// while it waits, then the pipe is drained.
TEST(BriselTableBadInput, ReportsAListingThatChangesWhileItIsRead) {
    struct Case {
        const char* name;
        std::string change;  // shell commands run while brisel-table waits
    };
    const Case cases[] = {
        {"cut to nothing", "truncate -s 0 listing.txt"},
        {"cut in the middle of a line", "truncate -s 5000001 listing.txt"},
        {"replaced by another file", "cp listing.txt other.txt && mv other.txt listing.txt"},
        {"removed and written anew", "rm listing.txt && printf 'new' > listing.txt"},
    };
    // Copies of the example: 19 MB of listing that gives a table and a log of megabytes.
    std::string listing;
    for (int copy = 0; copy < 3000; ++copy) listing += exampleListing;
    const std::string message =
        "brisel-table: cannot read listing.txt: the file changed while it was read\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The table goes to the pipe, which fills up.
            ScratchFolder folder;
            writeBytes(folder / "listing.txt", listing);
            const int status = folder.shell(
                "{ {exe} listing.txt 2>err.txt; echo $? >status.txt; } | "
                "{ head -c 1 >/dev/null; " +
                c.change + "; cat >/dev/null; }");
            EXPECT_EQ(status, 0);
            EXPECT_EQ(readBytes(folder / "status.txt"), "1\n");
            EXPECT_EQ(readBytes(folder / "err.txt"), message);
        }
        {
            // The table goes to a file and the log to the pipe.
            ScratchFolder folder;
            writeBytes(folder / "listing.txt", listing);
            writeBytes(folder / "table.brs", "old table\r\n");
            const int status = folder.shell(
                "{ {exe} --log -o table.brs listing.txt 2>&1 >/dev/null; echo $? >status.txt; } | "
                "{ head -c 1 >/dev/null; " +
                c.change + "; cat >err.txt; }");
            EXPECT_EQ(status, 0);
            EXPECT_EQ(readBytes(folder / "status.txt"), "1\n");
            const std::string err = readBytes(folder / "err.txt");
            EXPECT_TRUE(err.ends_with(" found\n" + message)) << err.substr(err.size() - 200);
            EXPECT_EQ(readBytes(folder / "table.brs"), "old table\r\n");
            EXPECT_EQ(
                entryNames(folder.path()),
                (std::vector<std::string>{"err.txt", "listing.txt", "status.txt", "table.brs"}));
        }
    }
}

}  // namespace
}  // namespace brisel::cli::test
