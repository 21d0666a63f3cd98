// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table.exe as Windows users meet it: listings with Unicode names given on a UTF-16
// command line, wildcards that neither cmd.exe nor PowerShell expands, \ and / in paths, and
// outputs that Windows keeps from being written: read-only files, workbooks open in Excel and
// names of devices.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "results/writers.h"
#include "runner.h"
#include "table/convert.h"

namespace brisel::cli::test {
namespace {

// Runs the program on real files and compares its exit code, its streams and the files it leaves
// with exact expected bytes. Each test walks a table of cases, and each case gets its own
// ScratchFolder, so no case sees the files of another. Expected tables are read once from the
// example and test data folders, while expected CSV text is computed in this process by csvOf().
// The two folder paths must stay above the two tables, because constants in one file are
// initialised from top to bottom.
const fs::path examples = BRISEL_EXAMPLES;
const fs::path testData = BRISEL_TEST_DATA;
const std::string exampleTable = readBytes(examples / "chipmunks.brs");
const std::string awkwardTable = readBytes(testData / "awkward-lines.brs");

// The CSV file that brisel-table should write for these listings under these names.
std::string csvOf(const std::vector<std::pair<std::string, fs::path>>& listings) {
    std::vector<results::NamedResults> runs;
    // The order of the listings is kept, so a caller must give them in the order expected in the
    // CSV file. Each listing's bytes are used twice: converted to a table, and for the rows of the
    // listing itself.
    for (const auto& [name, listing] : listings) {
        const std::string bytes = readBytes(listing);
        runs.push_back({name, results::readTable(table::convertListing(bytes).table,
                                                 results::listingRows(bytes))});
    }
    return results::csvBytes(runs);
}

// The path of a UTF-8 file name.
fs::path fileNamed(const std::string& utf8) {
    // A path built from char8_t text is read as UTF-8; from a plain std::string, Windows would use
    // the active code page and could garble the name.
    return std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
}

TEST(BriselTableOnWindows, TakesUnicodeNamesFromTheCommandLine) {
    // Windows-1252 has both É and Œ but not 湖, so the two names together cannot pass through that
    // code page unharmed.
    const std::string etang = "\u00c9tang-\u0152";  // Étang-Œ
    const std::string lake = "\u6e56";              // 湖
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        std::vector<std::pair<std::string, std::string>> tables;  // in tables\ afterwards
    };
    // Where a table is expected, its name follows the listing or -o, and its content follows the
    // listing: -o with the second name and the first listing gives 湖.brs holding exampleTable.
    const Case cases[] = {
        {"one listing to standard output", {etang + ".txt"}, exampleTable, "", {}},
        {"an output folder",
         {"--out-dir", "tables", etang + ".txt", lake + ".txt"},
         "",
         "",
         {{etang + ".brs", exampleTable}, {lake + ".brs", awkwardTable}}},
        {"an output file",
         {"-o", "tables\\" + lake + ".brs", etang + ".txt"},
         "",
         "",
         {{lake + ".brs", exampleTable}}},
        {"the Listing column of a CSV file",
         {"--combine", "--format", "csv", etang + ".txt", lake + ".txt"},
         csvOf({{etang, examples / "chipmunks.txt"}, {lake, testData / "awkward-lines.txt"}}),
         "",
         {}},
        {"the log",
         {"--log", "--out-dir", "tables", lake + ".txt"},
         "",
         readBytes(testData / "awkward-lines.log"),
         {{lake + ".brs", awkwardTable}}},
        {"a message",
         {"missing-" + lake + ".txt"},
         "",
         "brisel-table: cannot read missing-" + lake + ".txt: No such file or directory\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        fs::copy_file(examples / "chipmunks.txt", folder / fileNamed(etang + ".txt"));
        fs::copy_file(testData / "awkward-lines.txt", folder / fileNamed(lake + ".txt"));
        fs::create_directory(folder / "tables");
        const Outcome run = folder.run(c.args);
        // The expected exit code is derived from the expected error text: a message starting with
        // the program's name means 1, anything else, such as an empty text, means 0. The log must
        // therefore not begin with that prefix.
        EXPECT_EQ(run.exitCode, c.err.starts_with("brisel-table: ") ? 1 : 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        std::vector<std::string> names;
        for (const auto& [name, table] : c.tables) {
            names.push_back(name);
            EXPECT_EQ(readBytes(folder / "tables" / fileNamed(name)), table) << name;
        }
        // This also catches extra files, and expects an empty folder where a case lists no tables.
        // entryNames() sorts, so cases must list their names in that order: in UTF-8, É starts
        // with byte C3 and 湖 with E6.
        EXPECT_EQ(entryNames(folder / "tables"), names);
    }
}

TEST(BriselTableOnWindows, ExpandsWildcardsItself) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
        std::vector<std::string> tables;
    };
    // season-1 holds a.txt and c.txt, season-2 holds b.txt. Sorted by path the combined order is
    // a, c, b, whereas sorting by file name would give a, b, c, so the CSV case tells the two
    // apart. The expected exit codes are 2 for a wrong combination of arguments and 1 when a
    // pattern matches nothing, even though the other listing is converted.
    const Case cases[] = {
        {"files in folders of a season each",
         {"--out-dir", "tables", "season-*\\*.txt"},
         0,
         "",
         "",
         {"a.brs", "b.brs", "c.brs"}},
        {"combined in the order of their paths, / as separator",
         {"--combine", "--format", "csv", "season-*/*.txt"},
         0,
         csvOf({{"a", examples / "chipmunks.txt"},
                {"c", testData / "voles-noisy.txt"},
                {"b", testData / "awkward-lines.txt"}}),
         "",
         {}},
        {"one match is one listing", {"season-2\\?.txt"}, 0, awkwardTable, "", {}},
        {"several matches need an output folder",
         {"season-1\\*.txt"},
         2,
         "",
         "brisel-table: several listings need --out-dir or --combine\n"
         "Try 'brisel-table --help' for more information.\n",
         {}},
        {"a pattern that matches nothing is reported, the others converted",
         {"--out-dir", "tables", "winter-*\\*.txt", "season-2\\*.txt"},
         1,
         "",
         "brisel-table: cannot read winter-*\\*.txt: No such file or directory\n",
         {"b.brs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        // "tables" is created for every case because entryNames() throws on a missing folder; its
        // name does not match season-*.
        for (const char* season : {"season-1", "season-2", "season-3", "tables"}) {
            fs::create_directory(folder / season);
        }
        fs::copy_file(examples / "chipmunks.txt", folder / "season-1/a.txt");
        fs::copy_file(testData / "voles-noisy.txt", folder / "season-1/c.txt");
        fs::copy_file(testData / "awkward-lines.txt", folder / "season-2/b.txt");
        // season-3 matches the folder part of the pattern but has no .txt file, so it must add
        // neither a listing nor a message.
        writeBytes(folder / "season-3/notes.doc", "not a listing");
        const Outcome run = folder.run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(entryNames(folder / "tables"), c.tables);
    }
}

// Holds a file open as Excel holds an open workbook: for reading, letting nobody write it.
class OpenInExcel {
public:
    // Sharing for reading alone makes any attempt to open the file for writing, or to delete it,
    // fail while the handle is open. The file must already exist, since OPEN_EXISTING creates
    // nothing.
    explicit OpenInExcel(const fs::path& path)
        : m_file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenInExcel() { ::CloseHandle(m_file); }
    // A copy would close the same handle a second time.
    OpenInExcel(const OpenInExcel&) = delete;
    OpenInExcel& operator=(const OpenInExcel&) = delete;

private:
    HANDLE m_file;
};

TEST(BriselTableOnWindows, LeavesFilesThatWindowsProtectsAsTheyWere) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string reserved = "the name is reserved for a device";
    // The device names are tried bare, with an extension and inside a folder, as each form is
    // reserved. The "-" in the combined case reads standard input, which the run below supplies.
    const Case cases[] = {
        {"a read-only table",
         {"-o", "read-only.brs", "chipmunks.txt"},
         "brisel-table: cannot write read-only.brs: it is read-only\n"},
        {"a workbook open in Excel",
         {"-o", "results.xlsx", "chipmunks.txt"},
         "brisel-table: cannot write results.xlsx: it is open in another program\n"},
        {"a combined CSV file open in Excel",
         {"--combine", "-o", "results.csv", "chipmunks.txt", "-"},
         "brisel-table: cannot write results.csv: it is open in another program\n"},
        {"NUL",
         {"-o", "NUL", "chipmunks.txt"},
         "brisel-table: cannot write NUL: " + reserved + "\n"},
        {"the console, with an extension",
         {"-o", "con.xlsx", "chipmunks.txt"},
         "brisel-table: cannot write con.xlsx: " + reserved + "\n"},
        {"a printer port in a folder",
         {"--format", "csv", "-o", "tables\\lpt1.csv", "chipmunks.txt"},
         "brisel-table: cannot write tables\\lpt1.csv: " + reserved + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        fs::copy_file(examples / "chipmunks.txt", folder / "chipmunks.txt");
        fs::create_directory(folder / "tables");
        writeBytes(folder / "read-only.brs", "old table\r\n");
        // The permission is set after the old content is written, as a read-only file could no
        // longer be opened for writing.
        fs::permissions(folder / "read-only.brs", fs::perms::owner_read);
        writeBytes(folder / "results.xlsx", "old workbook");
        writeBytes(folder / "results.csv", "old CSV\r\n");
        // Both holders are declared after the folder and so are destroyed before it. Otherwise the
        // files would still be open when the folder is removed, and that removal would fail
        // silently.
        const OpenInExcel workbook(folder / "results.xlsx");
        const OpenInExcel csv(folder / "results.csv");
        // Taken once everything is set up; reading still works while the files are held, because
        // the holders share them for reading.
        const auto before = folder.snapshot();

        const Outcome run = folder.run(c.args, {.input = examples / "chipmunks.txt"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

TEST(BriselTableOnWindows, TakesBackslashesAndSlashesInPaths) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path written;
    };
    // "tables/sub\\.." leads back to tables, so the last case expects its table there and not in
    // sub.
    const Case cases[] = {
        {"backslashes", {"-o", "tables\\out.brs", "site\\chipmunks.txt"}, "tables/out.brs"},
        {"slashes", {"-o", "tables/out.brs", "site/chipmunks.txt"}, "tables/out.brs"},
        {"both, and .. on the way",
         {"--out-dir", "tables/sub\\..", "site\\..\\site/chipmunks.txt"},
         "tables/chipmunks.brs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        fs::create_directories(folder / "site");
        fs::create_directories(folder / "tables/sub");
        fs::copy_file(examples / "chipmunks.txt", folder / "site/chipmunks.txt");
        const Outcome run = folder.run(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        // A missing file reads as empty bytes, so a table written elsewhere shows up here as a
        // mismatch.
        EXPECT_EQ(readBytes(folder / c.written), exampleTable);
    }
}

}  // namespace
}  // namespace brisel::cli::test
