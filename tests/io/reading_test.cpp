// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a listing on real files: a file that changes while it is read is reported, and one that
// cannot be opened says why.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "io/files.h"
#include "save_cases.h"
#include "scratch_folder.h"

namespace brisel::io::test {
namespace {

// Checks InputFile on real files in a scratch folder: reading to the end, starting over with
// rewind, and the errors it throws. The first test reads one block, alters the file through its
// path and then reads on, so that the change falls in the middle of a read; of the alterations,
// growth alone is no error. The second test opens paths that do not lead to a readable file and
// compares the kind and reason of the error. In both, errorOf turns a thrown FileError into a
// value.
TEST(InputFile, ReportsAFileThatChangesWhileItIsRead) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> change;  // after the first block is read
        bool changed;
        std::size_t readSize = 0;  // bytes read when not `changed`
    };
    const std::size_t size = 64 << 10;
    const Case cases[] = {
        {"left alone", [](const Scratch&) {}, false, size},
        {"truncated", [](const Scratch& s) { fs::resize_file(s / "listing.txt", 1000); }, true},
        {"emptied", [](const Scratch& s) { fs::resize_file(s / "listing.txt", 0); }, true},
        {"replaced by a file of the same size",
         [&](const Scratch& s) {
             // The size stays at 65536 bytes, so a comparison of sizes alone would miss this case.
             writeBytes(s / "other.txt", std::string(size, 'o'));
             fs::rename(s / "other.txt", s / "listing.txt");
         },
         true},
        {"grown", [&](const Scratch& s) { fs::resize_file(s / "listing.txt", 2 * size); }, false,
         2 * size},
    };
    for (const Case& c : cases) {
        for (const bool secondPass : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (secondPass ? ", read a second time" : ""));
            Scratch folder;
            writeBytes(folder / "listing.txt", std::string(size, 'l'));
            InputFile input = InputFile::open(folder / "listing.txt", Waiting::refuse);
            EXPECT_EQ(input.size(), size);
            std::vector<char> block(4096);
            std::size_t read = 0;
            // A full read and a rewind come first, so that a change must also be seen by an input
            // that has already reached its end once; the count restarts to cover the second pass
            // only.
            if (secondPass) {
                while (const std::size_t got = input.read(block)) read += got;
                input.rewind();
                read = 0;
            }
            // At most 4096 of the 65536 bytes are taken here, which leaves data to read after the
            // change.
            read += input.read(block);
            c.change(folder);
            const auto error = errorOf([&] {
                while (const std::size_t got = input.read(block)) read += got;
            });
            if (c.changed) {
                ASSERT_TRUE(error) << "the change was not seen";
                EXPECT_EQ(kindName(error->kind()), std::string("changedWhileReading"));
            } else {
                EXPECT_FALSE(error) << describe(error);
                EXPECT_EQ(read, c.readSize);
            }
        }
    }
}

TEST(InputFile, ThatCannotBeOpenedSaysWhy) {
    struct Case {
        const char* name;
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing file", "missing.txt", "No such file or directory"},
        {"a folder", "folder", "Is a directory"},
        {"a path through a regular file", "listing.txt/x.txt", "Not a directory"},
    };
    Scratch folder;
    fs::create_directory(folder / "folder");
    writeBytes(folder / "listing.txt", "listing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason for a failure must not depend on whether waiting is allowed.
        for (const Waiting waiting : {Waiting::refuse, Waiting::allow}) {
            const auto error = errorOf([&] { InputFile::open(folder / c.file, waiting); });
            ASSERT_TRUE(error);
            EXPECT_EQ(kindName(error->kind()), std::string("cannotOpen"));
            EXPECT_EQ(error->reason(), c.reason);
        }
    }
}

}  // namespace
}  // namespace brisel::io::test
