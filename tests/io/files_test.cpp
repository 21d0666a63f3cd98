// SPDX-License-Identifier: GPL-3.0-or-later
// The safe file module on real files: what a save keeps of the file it replaces (links, owner,
// group, mode), that a failed or unfinished save changes nothing and leaves no temporary file,
// that pipes are refused at once or read, and that a file changing under a read is reported.
#include "io/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/files_testing.h"
#include "save_cases.h"

namespace brisel::io::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = FileError::Kind;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.flush()) << "cannot write test file " << path;
}

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A fresh empty folder in the system's temporary folder, removed with all it holds.
class Scratch {
public:
    Scratch() {
        std::string name = (fs::temp_directory_path() / "brisel-io-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a folder");
        m_path = name;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& name) const { return m_path / name; }

    // Every entry below the folder by relative name: kind and mode, owner, links, inode and
    // content. Equal snapshots mean that nothing was added, removed, replaced or changed.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> entries;
        describeBelow(m_path, entries);
        return entries;
    }

    // The relative names of every entry below the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& [name, description] : snapshot()) names.push_back(name);
        return names;
    }

private:
    // Links are described, never followed.
    void describeBelow(const fs::path& folder, std::map<std::string, std::string>& entries) const {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const struct stat status = statusOf(entry.path());
            std::string description =
                std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + ":" +
                std::to_string(status.st_gid) + " links " + std::to_string(status.st_nlink) +
                " inode " + std::to_string(status.st_ino);
            if (S_ISREG(status.st_mode)) description += " [" + readBytes(entry.path()) + "]";
            if (S_ISLNK(status.st_mode)) description += " -> " + fs::read_symlink(entry).string();
            entries[entry.path().lexically_relative(m_path).string()] = description;
            if (S_ISDIR(status.st_mode)) describeBelow(entry.path(), entries);
        }
    }

    fs::path m_path;
};

// Lowers the size that a file may grow to, for every user, root included; the signal it raises
// is ignored so that the write reports the error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

std::optional<std::pair<uid_t, gid_t>> nobodyIds() {
    const passwd* user = ::getpwnam("nobody");
    const group* group = ::getgrnam("nogroup");
    if (user == nullptr || group == nullptr) return std::nullopt;
    return std::make_pair(user->pw_uid, group->gr_gid);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Every temporary file a named one while it lives, as on a file system without unnamed files.
class NamedTemporaries {
public:
    explicit NamedTemporaries(bool named) { testing::useNamedTemporaryFiles(named); }
    ~NamedTemporaries() { testing::useNamedTemporaryFiles(false); }
    NamedTemporaries(const NamedTemporaries&) = delete;
    NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

// Each way to save, with unnamed and with named temporary files.
const std::pair<Way, bool> waysToSave[] = {
    {Way::whole, false}, {Way::streamed, false}, {Way::whole, true}, {Way::streamed, true}};

TEST(SaveFile, KeepsTheIdentityOfTheFileItReplaces) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> setUp;
        std::string target;                // the name saved to
        std::string written;               // the file that must then hold the new bytes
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
    for (const auto& [way, named] : waysToSave) {
        const NamedTemporaries temporaries(named);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName(way)) + (named ? " (named temporary files), " : ", ") +
                         c.name);
            if (c.needsRoot && (::geteuid() != 0 || !nobodyIds())) {
                std::printf("skipped %s: only root can give a file to \"nobody\"\n", c.name);
                continue;
            }
            Scratch folder;
            c.setUp(folder);
            const auto before = folder.snapshot();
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
                EXPECT_EQ(now.st_mode, old.st_mode);
                EXPECT_EQ(now.st_nlink, old.st_nlink);
            } else {
                EXPECT_EQ(now.st_mode & 07777, 0666 & ~currentUmask());
                EXPECT_EQ(now.st_uid, ::geteuid());
            }
            if (c.keepsInode) {
                EXPECT_EQ(now.st_ino, old.st_ino);
            }
            for (const auto& [name, description] : before) {
                if (description.find(" -> ") != std::string::npos) {
                    EXPECT_EQ(folder.snapshot()[name], description) << name << " is no link";
                }
            }
        }
    }
}

TEST(SaveFile, ThatFailsChangesNothingAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        std::string target;
        Kind kind;
        std::string reason;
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
    const std::string bigTable(1000, 't');
    for (const auto& [way, named] : waysToSave) {
        const NamedTemporaries temporaries(named);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName(way)) + (named ? " (named temporary files), " : ", ") +
                         c.name);
            Scratch folder;
            writeBytes(folder / "file.txt", "keep me\n");
            writeBytes(folder / "read-only.brs", "old table\r\n");
            ::chmod((folder / "read-only.brs").c_str(), 0444);
            fs::create_directory(folder / "folder");
            fs::create_symlink("file.txt", folder / "link.brs");
            fs::create_symlink("loop2.brs", folder / "loop.brs");
            fs::create_symlink("loop.brs", folder / "loop2.brs");
            fs::create_symlink("/dev/full", folder / "full.brs");
            writeBytes(folder / "one.brs", "old table\r\n");
            fs::create_hard_link(folder / "one.brs", folder / "two.brs");
            const auto before = folder.snapshot();
            const fs::path target =
                c.target.starts_with('/') ? fs::path(c.target) : folder / c.target;

            std::optional<FileError> error;
            {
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
            output.write(std::string(100000, 'x'));
            // A listing that could not be read further: the output is given up.
        }
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";

        // A write that failed is not made good by finishing.
        {
            OutputFile output = OutputFile::create(folder / c.target, Waiting::refuse);
            output.write("first piece\n");
            {
                FileSizeLimit limit(16);
                const auto failed = errorOf([&] { output.write(std::string(1000, 'x')); });
                ASSERT_TRUE(failed);
                EXPECT_EQ(failed->kind(), Kind::cannotWrite) << describe(failed);
            }
            const auto finished = errorOf([&] { output.finish(); });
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
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a program started from a terminal, whatever the test runner ignores.
            for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
            testing::useNamedTemporaryFiles(c.named);
            endOnInterruption();
            try {
                OutputFile output = OutputFile::create(folder / c.target, Waiting::refuse);
                output.write(std::string(100000, 'x'));
                const char byte = 1;
                if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
                for (;;) ::pause();
            } catch (...) {
                ::_exit(4);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the output could not be made";
        ::close(ready[0]);
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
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
        fs::create_hard_link(folder / "tables/one.brs", folder / "two.brs");
        std::optional<FileError> error;
        {
            OutputFile output = OutputFile::create(folder / "tables" / c.target, Waiting::refuse);
            output.write(newTable);
            fs::rename(folder / "tables", folder / "moved");
            error = errorOf([&] { output.finish(); });
        }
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
    fs::create_hard_link(folder / linked, folder / "kept.brs");
    fs::create_directory(folder / aFolder);
    fs::create_symlink(stale, folder / aLink);
    std::vector<std::string> kept = {inUse, linked, notOurs, aFolder, aLink};
    const auto nobody = nobodyIds();
    if (::geteuid() == 0 && nobody) {
        writeBytes(folder / theirs, "x");
        ASSERT_EQ(::chown((folder / theirs).c_str(), nobody->first, nobody->second), 0);
        kept.push_back(theirs);
    }
    // A save that is still going holds a lock on its file.
    const int running = ::open((folder / inUse).c_str(), O_RDONLY);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    saveFile(folder / "out.brs", newTable, Waiting::refuse);
    ::close(running);

    kept.push_back("kept.brs");
    kept.push_back("out.brs");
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
        const fs::path errors = base / "errors";
        const std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups '" +
                                    probe.string() + "' '" + file.string() + "' 'new table' 2>'" +
                                    errors.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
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
            EXPECT_EQ(now.st_ino, old.st_ino);
            EXPECT_EQ(now.st_uid, old.st_uid);
            EXPECT_EQ(now.st_gid, old.st_gid);
            EXPECT_EQ(now.st_mode, old.st_mode);
        }
    }
}

// Opens both ends of a FIFO for a moment, which lets an open that waits for the other end go on.
void releaseWaiter(const fs::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

// Runs `action`, which must not wait for another program; after a second `release` is run
// again and again, so that the test fails instead of hanging.
std::optional<FileError> errorWithinASecond(const std::function<void()>& action,
                                            const std::function<void()>& release) {
    auto outcome = std::async(std::launch::async, [&] { return errorOf(action); });
    if (outcome.wait_for(1s) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting after a second";
        while (outcome.wait_for(50ms) != std::future_status::ready) release();
    }
    return outcome.get();
}

TEST(Waiting, RefusedForAFifoOrSocketAtOnce) {
    std::signal(SIGPIPE, SIG_IGN);
    Scratch folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const fs::path heldFifo = folder / "held-pipe";
    ASSERT_EQ(::mkfifo(heldFifo.c_str(), 0666), 0);
    const int holder = ::open(heldFifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const fs::path socketFile = folder / "socket";
    {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketFile.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(listener);
    }
    fs::create_symlink("pipe", folder / "link-to-pipe");

    struct Case {
        const char* name;
        fs::path file;
    };
    const Case files[] = {
        {"a FIFO nobody holds", fifo},
        {"a FIFO another program holds open", heldFifo},
        {"a link to a FIFO", folder / "link-to-pipe"},
        {"a socket", socketFile},
    };
    struct Operation {
        const char* name;
        std::function<void(const fs::path&)> run;
        Kind kind;
    };
    const Operation operations[] = {
        {"InputFile::open",
         [](const fs::path& file) {
             InputFile input = InputFile::open(file, Waiting::refuse);
             char block[16];
             input.read(block);
         },
         Kind::cannotOpen},
        {"OutputFile::create",
         [](const fs::path& file) {
             OutputFile output = OutputFile::create(file, Waiting::refuse);
             output.write("table");
             output.finish();
         },
         Kind::cannotCreate},
        {"saveFile", [](const fs::path& file) { saveFile(file, "table", Waiting::refuse); },
         Kind::cannotCreate},
    };
    for (const Case& c : files) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.name) + " of " + c.name);
            const auto error =
                errorWithinASecond([&] { operation.run(c.file); }, [&] { releaseWaiter(c.file); });
            ASSERT_TRUE(error) << "it was not refused";
            EXPECT_EQ(kindName(error->kind()), std::string(kindName(operation.kind)));
            EXPECT_EQ(fs::status(c.file).type(),
                      c.file == socketFile ? fs::file_type::socket : fs::file_type::fifo);
        }
    }
    ::close(holder);
}

// A terminal is a device that has nothing to give until somebody types: reading it would wait.
TEST(Waiting, RefusedForATerminalWithNothingTyped) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const fs::path device = ::ptsname(terminal);
    const auto error = errorWithinASecond(
        [&] {
            InputFile input = InputFile::open(device, Waiting::refuse);
            char block[16];
            input.read(block);
        },
        [&] { EXPECT_EQ(::write(terminal, "\n", 1), 1); });
    EXPECT_EQ(describe(error), "cannotOpen: Resource temporarily unavailable");

    // Waiting, the converter reads what is typed.
    ASSERT_EQ(::write(terminal, "typed\n", 6), 6);
    InputFile input = InputFile::open(device, Waiting::allow);
    char block[16];
    EXPECT_EQ(std::string(block, input.read(block)), "typed\n");
    ::close(terminal);
}

TEST(Waiting, AllowedReadsAndWritesPipesAsCommandLineToolsDo) {
    std::signal(SIGPIPE, SIG_IGN);
    Scratch folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string listing(200000, 'l');

    // A program writes into the FIFO once the converter opens it.
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << listing;
    });
    std::string read;
    {
        InputFile input = InputFile::open(fifo, Waiting::allow);
        EXPECT_FALSE(input.size());
        char block[4096];
        while (const std::size_t got = input.read(block)) read.append(block, got);
    }
    writer.join();
    EXPECT_EQ(read, listing);

    // And reads what the converter writes into it.
    std::string received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    {
        OutputFile output = OutputFile::create(fifo, Waiting::allow);
        output.write(listing);
        output.finish();
    }
    reader.join();
    EXPECT_EQ(received, listing);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pipe"});

    // A process substitution, <(...), names a pipe already open in the process.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread substitution([&] {
        const std::string text = "from a substitution";
        EXPECT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size()));
        ::close(ends[1]);
    });
    std::string substituted;
    {
        InputFile input = InputFile::open("/dev/fd/" + std::to_string(ends[0]), Waiting::allow);
        char block[64];
        while (const std::size_t got = input.read(block)) substituted.append(block, got);
        EXPECT_EQ(describe(errorOf([&] { input.rewind(); })), "cannotRead: Illegal seek");
    }
    substitution.join();
    ::close(ends[0]);
    EXPECT_EQ(substituted, "from a substitution");
}

TEST(Waiting, RefusedStillLetsDevicesThatAnswerAtOnce) {
    {
        InputFile zero = InputFile::open("/dev/zero", Waiting::refuse);
        EXPECT_FALSE(zero.size());
        char block[4096];
        std::fill(std::begin(block), std::end(block), 'x');
        EXPECT_EQ(zero.read(block), sizeof block);
        EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](char c) { return !c; }));
    }
    {
        InputFile null = InputFile::open("/dev/null", Waiting::refuse);
        char block[16];
        EXPECT_EQ(null.read(block), 0u);
    }
    for (const Way way : {Way::whole, Way::streamed}) {
        for (const char* device : {"/dev/null", "/dev/zero"}) {
            SCOPED_TRACE(std::string(wayName(way)) + " to " + device);
            const auto error = errorOf([&] { save(way, device, newTable); });
            EXPECT_FALSE(error) << describe(error);
            EXPECT_TRUE(fs::is_character_file(device));
        }
    }
}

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
            if (secondPass) {
                while (const std::size_t got = input.read(block)) read += got;
                input.rewind();
                read = 0;
            }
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
