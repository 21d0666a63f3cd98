// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save on real files: what a save keeps of the file it replaces (links, owner, group,
// mode), and that a failed, unfinished or interrupted save changes nothing and leaves no
// temporary file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "io/files.h"
#include "io/files_testing.h"
#include "save_cases.h"
#include "scratch_folder.h"

namespace brisel::io::test {
namespace {

using Kind = FileError::Kind;

// Lowers the size that a file may grow to, for every user, root included; the signal it raises
// is ignored so that the write reports the error.
class FileSizeLimit {
public:
    // The signal is ignored in the initializer, before the limit is lowered in the body: by
    // default SIGXFSZ ends the process, and the write would never return its error.
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        // Only the soft limit goes down. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undoes the constructor in reverse: the old limit is back before the signal gets its old
    // handler, so no write can meet the low limit with the default action in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the limit and the handler a second time, at a moment of its own.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

// The user and group ids that stand for somebody else in these tests, or nothing when the system
// lacks either name; some systems have the user but call the group something else. The ids are
// copied out because the returned records belong to the C library and later lookups may overwrite
// them.
std::optional<std::pair<uid_t, gid_t>> nobodyIds() {
    const passwd* user = ::getpwnam("nobody");
    const group* group = ::getgrnam("nogroup");
    if (user == nullptr || group == nullptr) return std::nullopt;
    return std::make_pair(user->pw_uid, group->gr_gid);
}

// The mask can only be read by setting it, so it is set to 0 and put back at once. A file that
// another thread created between the two calls would get mode bits the mask should have removed.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Every temporary file a named one while it lives, as on a file system without unnamed files.
class NamedTemporaries {
public:
    // The setting is shared by the whole process, and the destructor puts it to false, not to its
    // earlier value. Objects of this class must therefore not be nested.
    explicit NamedTemporaries(bool named) { testing::useNamedTemporaryFiles(named); }
    ~NamedTemporaries() { testing::useNamedTemporaryFiles(false); }
    NamedTemporaries(const NamedTemporaries&) = delete;
    NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

// Each way to save, with unnamed and with named temporary files.
const std::pair<Way, bool> waysToSave[] = {
    {Way::whole, false}, {Way::streamed, false}, {Way::whole, true}, {Way::streamed, true}};

// Runs each case with each way to save and compares the file's status, content and folder entries
// before and after. What counts as unchanged depends on whether the written file was there at the
// start.
TEST(SaveFile, KeepsTheIdentityOfTheFileItReplaces) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> setUp;
        std::string target;                // the name saved to
        std::string written;               // the file that must then hold the new bytes
        // Compared as a vector, so the order matters as well as the names.
        std::vector<std::string> entries;  // every entry afterwards
        bool keepsInode = false;           // the file must be written in place
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a new file", [](const Scratch&) {}, "new.brs", "new.brs", {"new.brs"}},
        {"a longer file, replaced",
         [](const Scratch& s) { writeBytes(s / "old.brs", std::string(5000, 'o')); },
         "old.brs",
         "old.brs",
         {"old.brs"}},
        {"a file through a symbolic link, which stays",
         [](const Scratch& s) {
             // The link's target is relative to the folder that holds the link, not to the working
             // directory of the test.
             writeBytes(s / "target.brs", "old");
             fs::create_symlink("target.brs", s / "link.brs");
         },
         "link.brs",
         "target.brs",
         {"link.brs", "target.brs"}},
        {"a symbolic link to a file not there yet",
         [](const Scratch& s) { fs::create_symlink("target.brs", s / "link.brs"); },
         "link.brs",
         "target.brs",
         {"link.brs", "target.brs"}},
        {"a chain of links into another folder",
         [](const Scratch& s) {
             // The path goes from a/link.brs to b/middle.brs and on to b/target.brs. The last step
             // is relative to b, where the middle link is; a save that resolved it against a would
             // create a/target.brs, which the list of entries would show.
             fs::create_directory(s / "a");
             fs::create_directory(s / "b");
             writeBytes(s / "b/target.brs", "old");
             fs::create_symlink("target.brs", s / "b/middle.brs");
             fs::create_symlink("../b/middle.brs", s / "a/link.brs");
         },
         "a/link.brs",
         "b/target.brs",
         {"a", "a/link.brs", "b", "b/middle.brs", "b/target.brs"}},
        {"a file with a second hard link, written in place for both names",
         [](const Scratch& s) {
             // The save goes to one.brs and the result is read from two.brs. The new bytes can
             // only appear there if the shared file itself is rewritten. Its 5000 old bytes are
             // more than the 19 of the new table, so a file that was not cut to its new length
             // would also be noticed.
             writeBytes(s / "one.brs", std::string(5000, 'o'));
             fs::create_hard_link(s / "one.brs", s / "two.brs");
         },
         "one.brs",
         "two.brs",
         {"one.brs", "two.brs"},
         true},
        {"a file of mode 0640",
         [](const Scratch& s) {
             writeBytes(s / "old.brs", "old");
             ::chmod((s / "old.brs").c_str(), 0640);
         },
         "old.brs",
         "old.brs",
         {"old.brs"}},
        {"an executable file of mode 0755",
         [](const Scratch& s) {
             writeBytes(s / "old.brs", "old");
             ::chmod((s / "old.brs").c_str(), 0755);
         },
         "old.brs",
         "old.brs",
         {"old.brs"}},
        {"a file of another user's, saved by root",
         [](const Scratch& s) {
             writeBytes(s / "theirs.brs", "old");
             const auto nobody = nobodyIds();
             // A failed assertion here returns from this lambda only, not from the test.
             ASSERT_TRUE(nobody);
             ASSERT_EQ(::chown((s / "theirs.brs").c_str(), nobody->first, nobody->second), 0);
             ::chmod((s / "theirs.brs").c_str(), 0664);
         },
         "theirs.brs",
         "theirs.brs",
         {"theirs.brs"},
         false,
         true},
    };
    // The lambdas below capture a copy of the way: clang before version 16 cannot capture a
    // structured binding.
    for (const auto& [wayOfSaving, named] : waysToSave) {
        const Way way = wayOfSaving;
        // Lives for all cases of this way to save and resets the setting before the next way
        // begins.
        const NamedTemporaries temporaries(named);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName(way)) + (named ? " (named temporary files), " : ", ") +
                         c.name);
            // Skips this one case with a message, as GTEST_SKIP would end the whole test. The
            // check for the user and group also keeps the assertion in the setup from failing
            // where they do not exist.
            if (c.needsRoot && (::geteuid() != 0 || !nobodyIds())) {
                std::printf("skipped %s: only root can give a file to \"nobody\"\n", c.name);
                continue;
            }
            Scratch folder;
            c.setUp(folder);
            const auto before = folder.snapshot();
            // This asks about the file written, not the name saved to. For a link whose target is
            // not there yet, the link exists but target.brs does not, so the case is checked as a
            // new file.
            const bool existed = before.contains(c.written);
            struct stat old {};
            if (existed) old = statusOf(folder / c.written);

            const auto error = errorOf([&] { save(way, folder / c.target, newTable); });
            EXPECT_FALSE(error) << describe(error);

            EXPECT_EQ(readBytes(folder / c.written), newTable);
            EXPECT_EQ(folder.entries(), c.entries) << "a temporary file was left, or a name lost";
            const struct stat now = statusOf(folder / c.written);
            if (existed) {
                EXPECT_EQ(now.st_uid, old.st_uid);
                EXPECT_EQ(now.st_gid, old.st_gid);
                // Equal modes mean equal file type and permission bits, so 0640 must not turn into
                // the default mode of a new file, nor 0755 lose its execute bits.
                EXPECT_EQ(now.st_mode, old.st_mode);
                // For the hard-linked file the count must stay at 2; putting a new file under one
                // of the names would leave 1.
                EXPECT_EQ(now.st_nlink, old.st_nlink);
            } else {
                // A new file gets the mode that an ordinary creation gives: with a umask of 022,
                // 0666 becomes 0644.
                EXPECT_EQ(now.st_mode & 07777, 0666 & ~currentUmask());
                EXPECT_EQ(now.st_uid, ::geteuid());
            }
            // The inode is compared only where writing in place is required; the other cases leave
            // open whether the file is a new one under the old name.
            if (c.keepsInode) {
                EXPECT_EQ(now.st_ino, old.st_ino);
            }
            // Whatever was a link before must still have the same description, so a save through a
            // link may neither replace the link with a regular file nor point it elsewhere.
            for (const auto& [name, description] : before) {
                if (description.find(" -> ") != std::string::npos) {
                    EXPECT_EQ(folder.snapshot()[name], description) << name << " is no link";
                }
            }
        }
    }
}

// Every case starts from the same set of files, and the snapshot taken before the save must equal
// the one after it, whatever step the save failed at.
TEST(SaveFile, ThatFailsChangesNothingAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        std::string target;
        Kind kind;
        std::string reason;
        // Set in the cases that imitate a full disk; the reason is then "File too large", since
        // the write runs into the limit and not into a device without space.
        rlim_t sizeLimit = 0;  // bytes that a file may grow to; 0: no limit
    };
    const Case cases[] = {
        {"a missing folder", "missing/out.brs", Kind::cannotCreate, "No such file or directory"},
        {"a path through a regular file", "file.txt/out.brs", Kind::cannotCreate,
         "Not a directory"},
        {"a folder", "folder", Kind::cannotCreate, "Is a directory"},
        {"a file without any write permission bit, root included", "read-only.brs",
         Kind::cannotCreate, "Permission denied"},
        {"a name longer than the file system takes", std::string(300, 'n'), Kind::cannotCreate,
         "File name too long"},
        {"a loop of links", "loop.brs", Kind::cannotCreate, "Too many levels of symbolic links"},
        {"a full device", "/dev/full", Kind::cannotWrite, "No space left on device"},
        {"a link to a full device", "full.brs", Kind::cannotWrite, "No space left on device"},
        {"a new file, the disk full half way", "new.brs", Kind::cannotWrite, "File too large", 16},
        {"a file replaced, the disk full half way", "file.txt", Kind::cannotWrite, "File too large",
         16},
        {"a file through a link, the disk full half way", "link.brs", Kind::cannotWrite,
         "File too large", 16},
        {"a hard-linked file written in place, the disk full before it is touched", "one.brs",
         Kind::cannotWrite, "File too large", 16},
    };
    // At 1000 bytes this is far above the limit of 16. Streamed, it goes out as 333, 333 and 334
    // bytes, so the first piece alone is already too much.
    const std::string bigTable(1000, 't');
    // The lambdas below capture a copy of the way: clang before version 16 cannot capture a
    // structured binding.
    for (const auto& [wayOfSaving, named] : waysToSave) {
        const Way way = wayOfSaving;
        const NamedTemporaries temporaries(named);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName(way)) + (named ? " (named temporary files), " : ", ") +
                         c.name);
            Scratch folder;
            writeBytes(folder / "file.txt", "keep me\n");
            // The system lets root write a file of mode 0444, so for this case to fail under root
            // too, the save has to look at the permission bits itself.
            writeBytes(folder / "read-only.brs", "old table\r\n");
            ::chmod((folder / "read-only.brs").c_str(), 0444);
            fs::create_directory(folder / "folder");
            fs::create_symlink("file.txt", folder / "link.brs");
            // The two links point at each other, so following them never reaches a file.
            fs::create_symlink("loop2.brs", folder / "loop.brs");
            fs::create_symlink("loop.brs", folder / "loop2.brs");
            fs::create_symlink("/dev/full", folder / "full.brs");
            // This file is rewritten in place, where a failure half way could not be undone by
            // dropping a temporary file. The lack of space has to show before the old bytes are
            // touched.
            writeBytes(folder / "one.brs", "old table\r\n");
            fs::create_hard_link(folder / "one.brs", folder / "two.brs");
            const auto before = folder.snapshot();
            const fs::path target =
                c.target.starts_with('/') ? fs::path(c.target) : folder / c.target;

            std::optional<FileError> error;
            {
                // The block ends the limit as soon as the save returns, so that the checks and the
                // test's own output are not subject to it. The optional lets a case go without a
                // limit and still keeps the object alive until the end of the block; emplace is
                // needed because it cannot be copied.
                std::optional<FileSizeLimit> limit;
                if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
                error = errorOf([&] { save(way, target, bigTable); });
            }
            ASSERT_TRUE(error) << "the save did not fail";
            EXPECT_EQ(kindName(error->kind()), std::string(kindName(c.kind)));
            EXPECT_EQ(error->reason(), c.reason);
            EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
        }
    }
}

// Two ways of not completing an output are tried on the same folder: destroying it without finish,
// and calling finish after a failed write. Both must leave the first snapshot valid.
TEST(OutputFile, LeftUnfinishedChangesNothing) {
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"a new file", "new.brs"},
        {"a file to replace", "file.txt"},
        {"a file through a link", "link.brs"},
        {"a hard-linked file, written in place", "one.brs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        writeBytes(folder / "file.txt", "keep me\n");
        fs::create_symlink("file.txt", folder / "link.brs");
        writeBytes(folder / "one.brs", "old table\r\n");
        fs::create_hard_link(folder / "one.brs", folder / "two.brs");
        const auto before = folder.snapshot();
        {
            OutputFile output = OutputFile::create(folder / c.target, Waiting::refuse);
            // Large enough that real data has been handed over before the output is destroyed at
            // the end of the block.
            output.write(std::string(100000, 'x'));
            // A listing that could not be read further: the output is given up.
        }
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";

        // A write that failed is not made good by finishing.
        {
            OutputFile output = OutputFile::create(folder / c.target, Waiting::refuse);
            output.write("first piece\n");
            {
                // The limit is gone again before finish is called. With space available by then,
                // finish can fail only if the output remembers that the earlier write did.
                FileSizeLimit limit(16);
                const auto failed = errorOf([&] { output.write(std::string(1000, 'x')); });
                ASSERT_TRUE(failed);
                EXPECT_EQ(failed->kind(), Kind::cannotWrite) << describe(failed);
            }
            const auto finished = errorOf([&] { output.finish(); });
            // Had finish succeeded here, the file would hold "first piece" without the rest, and
            // the user would take it for complete.
            ASSERT_TRUE(finished) << "an output with a failed write was put in place";
            EXPECT_EQ(finished->kind(), Kind::cannotWrite) << describe(finished);
        }
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

// A program ended by a signal while it writes an output leaves every file as it was and no
// temporary file, and ends as the signal ends it.
TEST(OutputFile, EndedBySignalLeavesNothing) {
    struct Case {
        const char* name;
        int signal;
        std::string target;
        bool named;
    };
    const Case cases[] = {
        {"SIGTERM, a new file", SIGTERM, "new.brs", false},
        {"SIGTERM, a new file, named temporary files", SIGTERM, "new.brs", true},
        {"SIGINT, a file to replace, named temporary files", SIGINT, "file.txt", true},
        {"SIGHUP, a hard-linked file, named temporary files", SIGHUP, "one.brs", true},
        {"SIGTERM, a hard-linked file", SIGTERM, "one.brs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        writeBytes(folder / "file.txt", "keep me\n");
        writeBytes(folder / "one.brs", "old table\r\n");
        fs::create_hard_link(folder / "one.brs", folder / "two.brs");
        const auto before = folder.snapshot();
        // The pipe tells the parent when the child has written its data. Without it the signal
        // could arrive before the output exists, and the test would pass without having tried
        // anything.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a program started from a terminal, whatever the test runner ignores.
            for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
            // Set after the fork, so it changes the child only and the parent has nothing to
            // reset.
            testing::useNamedTemporaryFiles(c.named);
            // Has to follow the reset to the default actions above, which would otherwise undo any
            // handler set here.
            endOnInterruption();
            // The child must not get back into the test framework, or a second copy of the test
            // run would go on. It either waits for the signal or leaves through _exit, which also
            // skips the exit handlers and buffered output inherited from the parent.
            try {
                OutputFile output = OutputFile::create(folder / c.target, Waiting::refuse);
                output.write(std::string(100000, 'x'));
                const char byte = 1;
                if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
                // pause returns once a signal has been handled, so the loop leaves a signal's own
                // effect as the only way out.
                for (;;) ::pause();
            } catch (...) {
                ::_exit(4);
            }
        }
        ::close(ready[1]);
        // The parent has closed its copy of the writing end. If the child exits early, read
        // therefore returns 0 and the test fails here instead of waiting for ever.
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the output could not be made";
        ::close(ready[0]);
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An ordinary exit after cleaning up is not enough: the parent must see that the signal
        // ended the child, as a shell does when it decides whether to go on with a script.
        ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

// An output whose folder is moved before it is finished is not put in place there, and leaves
// nothing in the moved folder; a file rewritten in place is the same file wherever it now is.
TEST(OutputFile, InAFolderMovedMeanwhile) {
    struct Case {
        const char* name;
        std::string target;
        bool named;
        bool written;  // the file, in the moved folder, holds the new bytes
    };
    const Case cases[] = {
        {"a new file", "new.brs", false, false},
        {"a new file, named temporary files", "new.brs", true, false},
        {"a file to replace", "file.txt", false, false},
        {"a file to replace, named temporary files", "file.txt", true, false},
        {"a hard-linked file, written in place", "one.brs", false, true},
        {"a hard-linked file, named temporary files", "one.brs", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NamedTemporaries temporaries(c.named);
        Scratch folder;
        fs::create_directory(folder / "tables");
        writeBytes(folder / "tables/file.txt", "keep me\n");
        writeBytes(folder / "tables/one.brs", "old table\r\n");
        // The second name is outside the folder that moves, so the content can be read from the
        // same path afterwards.
        fs::create_hard_link(folder / "tables/one.brs", folder / "two.brs");
        std::optional<FileError> error;
        {
            // The output is created and written under the old folder name, and only finish comes
            // after the move. The block destroys it before the folder is listed, so anything that
            // its destructor should remove must be gone by then.
            OutputFile output = OutputFile::create(folder / "tables" / c.target, Waiting::refuse);
            output.write(newTable);
            fs::rename(folder / "tables", folder / "moved");
            error = errorOf([&] { output.finish(); });
        }
        // The same list holds for all cases: new.brs must appear nowhere, and no folder named
        // tables may have been made again.
        std::vector<std::string> expected = {"moved", "moved/file.txt", "moved/one.brs", "two.brs"};
        EXPECT_EQ(folder.entries(), expected) << "a temporary file or a copy was left";
        if (c.written) {
            EXPECT_FALSE(error) << describe(error);
            EXPECT_EQ(readBytes(folder / "two.brs"), newTable);
        } else {
            ASSERT_TRUE(error) << "the output was put in place in the moved folder";
            EXPECT_EQ(describe(error), "cannotWrite: No such file or directory");
            EXPECT_EQ(readBytes(folder / "moved/file.txt"), "keep me\n");
        }
    }
}

// The next save in a folder removes the temporary files that killed saves left there: files of
// this user's with a temporary file's name that no running save holds; nothing else.
TEST(SaveFile, RemovesStaleTemporaryFilesOfItsOwnOnly) {
    Scratch folder;
    const std::string stale = ".brisel-0123456789abcdef.tmp";
    const std::string inUse = ".brisel-1111111111111111.tmp";
    const std::string linked = ".brisel-3333333333333333.tmp";
    const std::string notOurs = ".brisel-notours.tmp";
    const std::string aFolder = ".brisel-4444444444444444.tmp";
    const std::string aLink = ".brisel-5555555555555555.tmp";
    const std::string theirs = ".brisel-2222222222222222.tmp";
    for (const std::string& name : {stale, inUse, linked, notOurs}) writeBytes(folder / name, "x");
    // This file has a proper temporary name but two links, so its data is also in use as kept.brs.
    fs::create_hard_link(folder / linked, folder / "kept.brs");
    fs::create_directory(folder / aFolder);
    // The link points to the stale file and is left dangling when that file goes; the link itself
    // must stay.
    fs::create_symlink(stale, folder / aLink);
    std::vector<std::string> kept = {inUse, linked, notOurs, aFolder, aLink};
    const auto nobody = nobodyIds();
    // Only root can give a file away. Without root or the second user this entry is left out and
    // the rest of the test still runs.
    if (::geteuid() == 0 && nobody) {
        writeBytes(folder / theirs, "x");
        ASSERT_EQ(::chown((folder / theirs).c_str(), nobody->first, nobody->second), 0);
        kept.push_back(theirs);
    }
    // A save that is still going holds a lock on its file.
    const int running = ::open((folder / inUse).c_str(), O_RDONLY);
    // A flock lock belongs to the opened file, not to the process. The save below opens the file
    // anew and so finds it locked, although both run in one process, and a descriptor opened for
    // reading is enough to hold it.
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    saveFile(folder / "out.brs", newTable, Waiting::refuse);
    ::close(running);

    kept.push_back("kept.brs");
    kept.push_back("out.brs");
    // The names were added in no particular order, while the comparison with the folder's entries
    // depends on it.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.entries(), kept);
}

// A user who may write another user's file in a shared folder with the sticky bit (like /tmp)
// may not rename over it, nor give a new file that user's ownership: the file is written in
// place, keeping its owner.
TEST(SaveFile, WritesInPlaceForASecondUserInAStickyFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a save as a second user";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "setpriv is missing: the save cannot be run as a second user";
    }
    const auto nobody = nobodyIds();
    if (!nobody) GTEST_SKIP() << "there is no user \"nobody\" with the group \"nogroup\"";

    struct Case {
        const char* name;
        std::string file;  // in the sticky folder
        uid_t owner;       // of the existing file; none when `mode` is 0
        gid_t group;
        mode_t mode;
        std::string error;  // what the probe reports; empty when the save works
    };
    // The probe runs as nobody with the group nogroup. It may write shared.brs through the bits
    // for others and group.brs through those for the group, but theirs.brs, with 0644, not at all.
    // The number in the expected message is the error's kind as the probe prints it, cast to an
    // integer.
    const Case cases[] = {
        {"another user's file that everybody may write", "shared.brs", 0, 0, 0666, ""},
        {"another user's file that the group may write", "group.brs", 0, nobody->second, 0664, ""},
        {"a new file of this user's", "new.brs", 0, 0, 0, ""},
        {"another user's file that this user may not write", "theirs.brs", 0, 0, 0644,
         "3: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch base;
        ::chmod(base.path().c_str(), 0755);
        // The probe is copied where the second user may run it, whatever the build folder is.
        const fs::path probe = base / "io_save_probe";
        fs::copy_file(BRISEL_SAVE_PROBE, probe);
        ::chmod(probe.c_str(), 0755);
        // The errors file and the probe stay outside this folder, so that its listing shows only
        // what the save left there.
        const fs::path sticky = base / "sticky";
        fs::create_directory(sticky);
        ::chmod(sticky.c_str(), 01777);
        const fs::path file = sticky / c.file;
        struct stat old {};
        if (c.mode != 0) {
            writeBytes(file, "old table\r\n");
            ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            old = statusOf(file);
        }
        // The shell opens this file as root before setpriv changes the user, so nobody needs no
        // right to write in the base folder.
        const fs::path errors = base / "errors";
        // Clearing the supplementary groups leaves nogroup as the only group, so that no group
        // inherited from root can grant access.
        const std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups '" +
                                    probe.string() + "' '" + file.string() + "' 'new table' 2>'" +
                                    errors.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        // The probe exits with 1 for a failed save and 2 for wrong arguments, so a badly built
        // command is not mistaken for the expected failure.
        EXPECT_EQ(WEXITSTATUS(status), c.error.empty() ? 0 : 1);
        EXPECT_EQ(readBytes(errors), c.error);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(sticky))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{c.file}) << "a temporary file was left";
        const struct stat now = statusOf(file);
        if (c.mode == 0) {
            EXPECT_EQ(readBytes(file), "new table");
            EXPECT_EQ(now.st_uid, nobody->first);
        } else {
            EXPECT_EQ(readBytes(file), c.error.empty() ? "new table" : "old table\r\n");
            // The inode must be the same whether the save worked or was refused: the file was
            // rewritten in place or not touched, but never replaced.
            EXPECT_EQ(now.st_ino, old.st_ino);
            EXPECT_EQ(now.st_uid, old.st_uid);
            EXPECT_EQ(now.st_gid, old.st_gid);
            EXPECT_EQ(now.st_mode, old.st_mode);
        }
    }
}

}  // namespace
}  // namespace brisel::io::test
