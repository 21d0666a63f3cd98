// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a listing on Windows: a file that changes while it is read is reported, Unicode names
// open, and a file that cannot be opened says why.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "io/files.h"
#include "save_cases.h"
#include "windows_scratch_folder.h"

namespace brisel::io::test {
namespace {

using namespace std::chrono_literals;
using Kind = FileError::Kind;

// Every case starts from the same file, reads one block, applies its change while the input is
// still open, then reads on until a read returns 0. The open has already succeeded with the old
// size by then, so only the later reads can notice the change.
TEST(InputFile, ReportsAFileThatChangesWhileItIsRead) {
    struct Case {
        const char* name;
        std::function<bool(const Scratch&)> change;  // after the first block; true when done
        bool changed;
        std::size_t readSize = 0;  // bytes read when not `changed`
    };
    // 64 << 10 is 65536 bytes, sixteen blocks of 4096, so the first read cannot reach the end of
    // the file before the change is made.
    const std::size_t size = 64 << 10;
    const Case cases[] = {
        {"left alone", [](const Scratch&) { return true; }, false, size},
        {"truncated",
         [](const Scratch& s) {
             // The new end at 1000 bytes can lie before the place already reached: after a full
             // first block of 4096, the next read would look like an ordinary end of file unless
             // the change is detected.
             fs::resize_file(s / "listing.txt", 1000);
             return true;
         },
         true},
        {"moved aside and replaced by a file of the same size, as editors save",
         [&](const Scratch& s) {
             // The replacement has the same size, so comparing sizes cannot reveal it. The second
             // move runs only if the first one succeeded, and the first needs the open input to
             // let others rename its file.
             writeBytes(s / "other.txt", std::string(size, 'o'));
             return ::MoveFileW(systemName(s / "listing.txt").c_str(),
                                systemName(s / "listing.bak").c_str()) &&
                    ::MoveFileW(systemName(s / "other.txt").c_str(),
                                systemName(s / "listing.txt").c_str());
         },
         true},
        {"grown",
         [&](const Scratch& s) {
             // Growth is not an error: the reader must go on past the size it reported at open and
             // deliver 2 * 65536 = 131072 bytes.
             fs::resize_file(s / "listing.txt", 2 * size);
             return true;
         },
         false, 2 * size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        writeBytes(folder / "listing.txt", std::string(size, 'l'));
        InputFile input = InputFile::open(folder / "listing.txt", Waiting::refuse);
        EXPECT_EQ(input.size(), size);
        std::vector<char> block(4096);
        // The first block is counted here and the loop below adds to it, so the total covers the
        // whole file.
        std::size_t read = input.read(block);
        ASSERT_TRUE(c.change(folder));
        const auto error = errorOf([&] {
            while (const std::size_t got = input.read(block)) read += got;
        });
        if (c.changed) {
            ASSERT_TRUE(error) << "the change was not seen";
            EXPECT_EQ(describe(error), "changedWhileReading: the file changed while it was read");
        } else {
            EXPECT_FALSE(error) << describe(error);
            EXPECT_EQ(read, c.readSize);
        }
    }
}

TEST(InputFile, OpensUnicodeNamesAndSaysWhyOthersCannotBeOpened) {
    struct Case {
        const char* name;
        fs::path file;
        std::string outcome;  // the bytes read, or the error
    };
    // The outcome column holds either the file's content or the full error text. The file 湖.txt
    // serves twice: as a file to read and as the regular file that blocks a path leading through
    // it.
    const Case cases[] = {
        {"a Unicode name", u8"Étang-Œ.txt", "listing"},
        {"a name in another script", u8"湖.txt", "listing"},
        {"a name written with /", "folder/inner.txt", "listing"},
        {"a missing file", "missing.txt", "cannotOpen: No such file or directory"},
        {"a folder", "folder", "cannotOpen: Is a directory"},
        {"a path through a regular file", u8"湖.txt/x.txt", "cannotOpen: Not a directory"},
        {"a wildcard that matched nothing", "season-*.txt",
         "cannotOpen: No such file or directory"},
    };
    Scratch folder;
    fs::create_directory(folder / "folder");
    writeBytes(folder / u8"Étang-Œ.txt", "listing");
    writeBytes(folder / u8"湖.txt", "listing");
    writeBytes(folder / "folder/inner.txt", "listing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both waiting modes must give the same outcome, so each case is opened twice, with a
        // fresh string for the bytes each time.
        for (const Waiting waiting : {Waiting::refuse, Waiting::allow}) {
            std::string read;
            const auto error = errorOf([&] {
                InputFile input = InputFile::open(folder / c.file, waiting);
                char block[64];
                while (const std::size_t got = input.read(block)) read.append(block, got);
            });
            EXPECT_EQ(error ? describe(error) : read, c.outcome);
        }
    }
}

}  // namespace
}  // namespace brisel::io::test
