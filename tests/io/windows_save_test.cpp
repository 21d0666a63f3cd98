// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save on Windows, on real files: what a save keeps of the file it replaces
// (attributes, hard links), long names, and that a failed, refused or unfinished save changes
// nothing and leaves no temporary file (a read-only file, a file that another program holds
// open, names of devices, a full disk).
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

// Each case prepares a folder, records the identity of the file to be replaced, saves over it and
// compares content, folder listing and identity. The table runs once per way of saving, and both
// ways must meet the same expectations.
TEST(SaveFile, KeepsWhatTheFileItReplacesIs) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> setUp;
        fs::path target;                   // the name saved to
        // This differs from the target where the path must be resolved or where a second name
        // exists: saving to one.brs and reading two.brs proves that both names still lead to the
        // same file.
        fs::path written;                  // the file that must then hold the new bytes
        std::vector<std::string> entries;  // every entry afterwards
        // Zero also switches off the checks of attributes, link count and creation time, since a
        // new file has no earlier state to compare with.
        DWORD attributes = 0;              // of the file before and after; none: a new file
        bool keepsIndex = false;           // the file must be written in place
    };
    const Case cases[] = {
        {"a new file", [](const Scratch&) {}, "new.brs", "new.brs", {"new.brs"}},
        {"a longer file, replaced",
         [](const Scratch& s) { writeBytes(s / "old.brs", std::string(5000, 'o')); },
         "old.brs",
         "old.brs",
         {"old.brs"},
         FILE_ATTRIBUTE_ARCHIVE},
        {"a hidden file, which stays hidden",
         [](const Scratch& s) {
             writeBytes(s / "hidden.brs", "old");
             setAttributes(s / "hidden.brs", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
         },
         "hidden.brs",
         "hidden.brs",
         {"hidden.brs"},
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"a file with a second hard link, written in place for both names",
         [](const Scratch& s) {
             // If the old content is longer than the new table, writing in place must also cut the
             // file, or old bytes would remain after the new ones.
             writeBytes(s / "one.brs", std::string(5000, 'o'));
             // The link is why this case must be written in place: putting a new file under
             // one.brs would leave two.brs with the old bytes and split the pair.
             ASSERT_TRUE(::CreateHardLinkW(systemName(s / "two.brs").c_str(),
                                           systemName(s / "one.brs").c_str(), nullptr));
         },
         "one.brs",
         "two.brs",
         {"one.brs", "two.brs"},
         FILE_ATTRIBUTE_ARCHIVE,
         true},
        {"a new file of a Unicode name",
         [](const Scratch&) {},
         u8"Étang-Œ.brs",
         u8"Étang-Œ.brs",
         {"Étang-Œ.brs"}},
        {"a file of a Unicode name, replaced",
         [](const Scratch& s) { writeBytes(s / u8"湖.brs", "old"); },
         u8"湖.brs",
         u8"湖.brs",
         {"湖.brs"},
         FILE_ATTRIBUTE_ARCHIVE},
        {"a name written with / and \\ mixed",
         [](const Scratch& s) { fs::create_directories(s / "tables/sub"); },
         "tables/sub\\..\\new.brs",
         "tables/new.brs",
         {"tables", "tables\\new.brs", "tables\\sub"}},
    };
    for (const Way way : {Way::whole, Way::streamed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName(way)) + ", " + c.name);
            Scratch folder;
            c.setUp(folder);
            // The identity must be taken before the save. For a new file there is nothing to
            // identify yet, and the checks below then leave this value unused.
            const Identity old = identityOf(folder / c.written);

            const auto error = errorOf([&] { save(way, folder / c.target, newTable); });
            EXPECT_FALSE(error) << describe(error);

            EXPECT_EQ(readBytes(folder / c.written), newTable);
            EXPECT_EQ(folder.entries(), c.entries) << "a temporary file was left, or a name lost";
            const Identity now = identityOf(folder / c.written);
            if (c.attributes != 0) {
                EXPECT_EQ(attributesOf(folder / c.written), c.attributes);
                // A file with two names must still count two links afterwards; a save that broke
                // the pair would bring the count down to one.
                EXPECT_EQ(now.links, old.links);
                // Wine takes a file's creation time from its last change of status.
                if (!underWine()) {
                    EXPECT_EQ(now.created, old.created) << "the creation time was not kept";
                }
            }
            if (c.keepsIndex) {
                // The index identifies the file itself on its volume, whatever its names, so an
                // equal index shows that the old file was rewritten and not swapped for another.
                EXPECT_EQ(now.index, old.index);
            }
        }
    }
}

TEST(SaveFile, WorksBeyondMaxPath) {
    for (const Way way : {Way::whole, Way::streamed}) {
        SCOPED_TRACE(wayName(way));
        Scratch folder;
        const fs::path file = longFolderBelow(folder.path()) / "table.brs";
        // The classic limit, MAX_PATH, is 260 characters. Requiring more than 300 makes sure that
        // the path really is beyond it, however short the scratch folder's own path is.
        ASSERT_GT(file.native().size(), 300u);
        // The first pass creates the file and the second replaces it, so both routes through a
        // save meet the long name.
        for (const std::string table : {"first table\r\n", "second table\r\n"}) {
            const auto error = errorOf([&] { save(way, file, table); });
            EXPECT_FALSE(error) << describe(error);
            EXPECT_EQ(readBytes(file), table);
        }
        // This reads the file once more through InputFile, so opening a long name for reading is
        // tested as well as saving to it.
        std::string read;
        const auto error = errorOf([&] {
            InputFile input = InputFile::open(file, Waiting::refuse);
            char block[64];
            while (const std::size_t got = input.read(block)) read.append(block, got);
        });
        EXPECT_FALSE(error) << describe(error);
        EXPECT_EQ(read, "second table\r\n");
    }
}

// Every case must fail with the expected kind and reason, and the folder must look the same before
// and after. The folder is built anew each time, so no case depends on what an earlier one left.
TEST(SaveFile, ThatIsRefusedOrFailsChangesNothingAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        fs::path target;
        Kind kind;
        std::string reason;
        // Such a case is skipped outside Wine, because its target exists only there.
        bool needsWine = false;
    };
    const Case cases[] = {
        {"a missing folder", "missing/out.brs", Kind::cannotCreate, "No such file or directory"},
        {"a path through a regular file", "file.txt/out.brs", Kind::cannotCreate,
         "Not a directory"},
        {"a folder", "folder", Kind::cannotCreate, "Is a directory"},
        {"a read-only file", "read-only.brs", Kind::cannotCreate, readOnlyReason},
        {"a file that another program holds open, letting nobody write it", "locked.xlsx",
         Kind::cannotCreate, lockedReason},
        {"the console", "CON", Kind::cannotCreate, reservedReason},
        {"NUL with an extension", "nul.brs", Kind::cannotCreate, reservedReason},
        {"a serial port in mixed case", "Com1.txt", Kind::cannotCreate, reservedReason},
        {"a printer port with a space before the extension", "LPT9 .csv", Kind::cannotCreate,
         reservedReason},
        {"a device name in a folder", "folder\\aux.xlsx", Kind::cannotCreate, reservedReason},
        {"the console's output", "CONOUT$", Kind::cannotCreate, reservedReason},
        // Wine passes the machine's own devices through as drive Z:.
        {"a full device", "Z:\\dev\\full", Kind::cannotWrite, "No space left on device", true},
    };
    const std::string bigTable(1000, 't');
    for (const Way way : {Way::whole, Way::streamed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName(way)) + ", " + c.name);
            if (c.needsWine && !underWine()) continue;
            Scratch folder;
            writeBytes(folder / "file.txt", "keep me\n");
            writeBytes(folder / "read-only.brs", "old table\r\n");
            // The attribute is set after the content is written, because a read-only file can no
            // longer be opened for writing.
            setAttributes(folder / "read-only.brs", FILE_ATTRIBUTE_READONLY);
            writeBytes(folder / "locked.xlsx", "old workbook");
            fs::create_directory(folder / "folder");
            // Sharing only reads makes Windows refuse others who want to write or delete the file
            // while this handle is open. It must stay open across the save and both snapshots, so
            // it lives to the end of the loop body.
            const HeldOpen excel(folder / "locked.xlsx", FILE_SHARE_READ);
            ASSERT_TRUE(excel.held());
            const auto before = folder.snapshot();
            // Names such as CON are relative paths, so they are tried inside the scratch folder;
            // only a target with a drive and root, such as the full device, is used as it stands.
            const fs::path target = c.target.is_absolute() ? c.target : folder / c.target;

            const auto error = errorOf([&] { save(way, target, bigTable); });
            ASSERT_TRUE(error) << "the save did not fail";
            // The std::string on one side makes this a comparison of text, and a failure then
            // prints the names of the kinds.
            EXPECT_EQ(kindName(error->kind()), std::string(kindName(c.kind)));
            EXPECT_EQ(error->reason(), c.reason);
            EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
        }
    }
}

// A program may open the file between the start of a save and its end: the old file stays whole.
TEST(OutputFile, FindsTheFileOpenInAnotherProgramAtTheEnd) {
    struct Case {
        const char* name;
        DWORD sharing;  // what the other program lets others do
    };
    // Neither mode shares deletion, so the file cannot be replaced while it is held. The second
    // mode does allow writing, so the old file must stay whole even where its bytes could be
    // overwritten.
    const Case cases[] = {
        {"held for reading, letting nobody write it", FILE_SHARE_READ},
        {"held, letting others write it but not delete it", FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        writeBytes(folder / "table.brs", "old table\r\n");
        const auto before = folder.snapshot();
        // The optional lets the other program's handle open in the middle of the save and close
        // before the folder is compared.
        std::optional<HeldOpen> other;
        const auto error = errorOf([&] {
            OutputFile output = OutputFile::create(folder / "table.brs", Waiting::refuse);
            output.write(newTable);
            // The order matters: the file is opened only after create and write have succeeded, so
            // the conflict first shows in finish. That is why the expected kind is cannotWrite and
            // not cannotCreate.
            other.emplace(folder / "table.brs", c.sharing);
            ASSERT_TRUE(other->held());
            output.finish();
        });
        EXPECT_EQ(describe(error), "cannotWrite: " + lockedReason);
        other.reset();
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

TEST(OutputFile, LeftUnfinishedChangesNothing) {
    const fs::path targets[] = {"new.brs", "file.txt", "one.brs"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        Scratch folder;
        putFilesToWrite(folder);
        const auto before = folder.snapshot();
        {
            // The inner block ends without a call to finish, so the destructor alone must discard
            // what was written. The snapshot has to come after that block, when the output is
            // gone.
            OutputFile output = OutputFile::create(folder / target, Waiting::refuse);
            output.write(std::string(100000, 'x'));
        }
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

// The next save in a folder removes the temporary files that killed saves left there: files
// with a temporary file's name that no program holds open; nothing else.
TEST(SaveFile, RemovesStaleTemporaryFilesOnly) {
    Scratch folder;
    // Names of temporary files have sixteen hexadecimal digits between the prefix and .tmp. Four
    // of the five names here fit that form, and only this one may be removed; the fifth, notOurs,
    // does not fit.
    const std::string stale = ".brisel-0123456789abcdef.tmp";
    const std::string inUse = ".brisel-1111111111111111.tmp";
    const std::string linked = ".brisel-3333333333333333.tmp";
    const std::string notOurs = ".brisel-notours.tmp";
    const std::string aFolder = ".brisel-4444444444444444.tmp";
    for (const std::string& name : {stale, inUse, linked, notOurs}) writeBytes(folder / name, "x");
    // A second name makes this file more than a leftover: it has the right form and nobody holds
    // it open, yet it must stay.
    ASSERT_TRUE(::CreateHardLinkW(systemName(folder / "kept.brs").c_str(),
                                  systemName(folder / linked).c_str(), nullptr));
    // A folder can carry a matching name too, and the clean-up must pass over it.
    makeFolder(folder / aFolder);
    // A save that is still going holds its file open.
    const HeldOpen running(folder / inUse, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(running.held());

    saveFile(folder / "out.brs", newTable, Waiting::refuse);

    std::vector<std::string> kept = {inUse, linked, notOurs, aFolder, "kept.brs", "out.brs"};
    // The listing is compared element by element, so the expected names must be in sorted order as
    // well.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.entries(), kept);
}

// Run by the test io.DiskFillsHalfWay under a file size limit of 64 KiB on the Wine process,
// which makes a write fail as a full disk does; skipped elsewhere.
TEST(DiskFull, HalfWayChangesNothingAndLeavesNoTemporaryFile) {
    if (std::getenv("BRISEL_FILE_SIZE_LIMITED") == nullptr) {
        GTEST_SKIP() << "needs a file size limit; ctest runs it as io.DiskFillsHalfWay";
    }
    const fs::path targets[] = {"new.brs", "file.txt", "one.brs"};
    // 256 << 10 is 262144 bytes, four times the limit of 65536, so the save runs into the limit
    // after part of the table could be written.
    const std::string bigTable(256 << 10, 't');
    for (const Way way : {Way::whole, Way::streamed}) {
        for (const fs::path& target : targets) {
            SCOPED_TRACE(std::string(wayName(way)) + ", " + target.string());
            Scratch folder;
            putFilesToWrite(folder);
            const auto before = folder.snapshot();
            const auto error = errorOf([&] { save(way, folder / target, bigTable); });
            ASSERT_TRUE(error) << "the save did not fail";
            // The kind must be cannotWrite, because the limit stops the growth of a file and not
            // its creation.
            EXPECT_EQ(kindName(error->kind()), std::string("cannotWrite"));
            EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
        }
    }
}

}  // namespace
}  // namespace brisel::io::test
