// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook's bytes, temporary files and limits. What a spreadsheet program reads from the
// workbook is checked by workbook_check.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "results/writers.h"
#include "writer_inputs.h"

namespace brisel::results {
namespace {

using namespace std::string_literals;

// The variable that names the system's temporary folder, and a time zone far from the usual
// ones, each in its system's form.
#ifdef _WIN32
const char* const temporaryFolderName = "TMP";
const char* const farTimeZone = "LINT-14";
#else
const char* const temporaryFolderName = "TMPDIR";
const char* const farTimeZone = "Pacific/Kiritimati";
#endif

// Sets an environment variable, or removes it when `value` is none.
void setVariable(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

// Gives an environment variable another value while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setVariable(name, value);
    }
    ~ScopedVariable() { setVariable(m_name, m_old); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::filesystem::path freshFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("brisel-results-test-" + name + "-" + std::to_string(std::random_device()()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<NamedResults> exampleRuns() {
    return {{"chipmunks", readTable(fileBytes(BRISEL_EXAMPLES "/chipmunks.brs"))}};
}

// Equal results give equal bytes, whatever the time or the time zone; the temporary folder is
// left as it was.
TEST(WorkbookTest, SameBytesAndNoTemporaryFilesLeft) {
    const std::filesystem::path folder = freshFolder("same");
    std::string first;
    std::string second;
    {
        const ScopedVariable temporary(temporaryFolderName, folder.string());
        first = workbookBytes(exampleRuns());
        const ScopedVariable timeZone("TZ", farTimeZone);
        second = workbookBytes(exampleRuns());
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(first.substr(0, 4), std::string("PK\x03\x04"));
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == workbookBytes({{"chipmunk", exampleRuns()[0].results}}));
}

// Cells that the library refuses, or that a reader would change, are made safe before they are
// written: text longer than a cell holds, text that a reader would take for a formula or an
// escaped character, numbers printed with more decimals than a format shows.
TEST(WorkbookTest, CellsTheLibraryWouldRefuse) {
    struct Case {
        const char* name;
        std::string row;
    };
    const std::vector<Case> cases = {
        {"a label longer than a cell", std::string(40000, 'x') + "\t1 \t2\t3 \t4\t5 \t6"},
        {"a long label of escapes",
         [] {
             std::string label;
             for (int i = 0; i < 6000; ++i) label += "_x0041_";
             return label + "\t1 \t2\t3 \t4\t5 \t6";
         }()},
        {"a long label of accents", std::string(33000, '\xe9') + "\t1 \t2\t3 \t4\t5 \t6"},
        {"many decimals", "M(o)\t1." + std::string(60, '5') + "\t2\t3 \t4\t5 \t6"},
        {"a formula", "=HYPERLINK(\"http://example.org\")\t=1+1\t@A1\t-A1\t+A1\t\t"},
        {"control characters", "\x01\x02\x1b\x7f\t\x0b\t\x0c\t\t\t\t"},
        {"a NUL byte", "M(o)\0x\t1\t2\t3\t4\t5\t6"s},
        {"the largest double", "M(o)\t1.7976931348623157e308\t-1e308\t\t\t\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        EXPECT_NO_THROW(bytes = workbookBytes({{"x", readTable(tableOf({c.row}))}}));
        EXPECT_EQ(bytes.substr(0, 2), "PK");
    }
}

#ifndef _WIN32
// A workbook save killed half way leaves nothing in the temporary folder: the workbook is put
// together in a file without a name there, and the library's own files go at once.
TEST(WorkbookTest, KilledHalfWayLeavesNothingBehind) {
    const std::filesystem::path folder = freshFolder("killed");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::setenv(temporaryFolderName, folder.c_str(), 1);
        const Results results = exampleRuns()[0].results;
        const auto writer = workbookWriter([](std::string_view) {});
        for (int round = 0; round < 2000; ++round) {
            for (const EstimateRow& row : results.rows) writer->estimateRow("x", nullptr, row);
        }
        // Rows written, the workbook not finished: the parent kills this process now.
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}
#endif

#ifdef _WIN32
// Windows has no file without a name: the workbook's file in the temporary folder is named after
// its program, and one that a killed program left is removed by the next workbook.
TEST(WorkbookTest, RemovesWhatAKilledProgramLeft) {
    const std::filesystem::path folder = freshFolder("stale");
    // No process has an id this large.
    const std::filesystem::path stale = folder / "brisel-scratch-4294967290-17";
    const std::filesystem::path other = folder / "brisel-workbook-of-another-program";
    std::ofstream(stale) << "PK";
    std::ofstream(other) << "x";
    {
        const ScopedVariable temporary(temporaryFolderName, folder.string());
        EXPECT_EQ(workbookBytes(exampleRuns()).substr(0, 2), "PK");
    }
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
    std::filesystem::remove_all(folder);
}
#endif

TEST(WorkbookTest, NoTemporaryFolder) {
    const std::filesystem::path folder = freshFolder("missing");
    const std::filesystem::path regularFile = folder / "file";
    std::ofstream(regularFile) << "x";
    struct Case {
        const char* name;
        std::filesystem::path temporary;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing folder", folder / "missing", "No such file or directory"},
#ifdef _WIN32
        // Windows tells a path through a file from a missing one only as a missing path.
        {"a path through a regular file", regularFile / "below", "No such file or directory"},
#else
        {"a path through a regular file", regularFile / "below", "Not a directory"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable temporary(temporaryFolderName, c.temporary.string());
        try {
            workbookBytes(exampleRuns());
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The whole reason, naming the folder asked for.
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with("Cannot make the workbook: no temporary folder at " +
                                            c.temporary.string() + " (" + temporaryFolderName +
                                            "): "))
                << message;
            EXPECT_TRUE(message.ends_with(c.reason)) << message;
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brisel::results
