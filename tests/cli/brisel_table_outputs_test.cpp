// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-table end to end, where its tables go: the output file written or replaced, through a
// link, one table per listing in the output folder, outputs refused, a table that cannot be
// written or a run ended by a signal leaving everything as it was, open files and pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brisel_table_fixture.h"
#include "runner.h"

namespace brisel::cli::test {
namespace {

// Runs the program in scratch folders and checks what the file system holds afterwards as well as
// what was reported: contents, permissions, links and the names of the entries. Where nothing may
// change, a snapshot taken once the folder is set up is compared with one taken after the run, and
// a list of the entries shows temporary files left behind. Runs that need only arguments and a
// little shell setup go through folder.run; those that need redirection, FIFOs or background jobs
// hand a whole command line with {exe} in it to folder.shell.
TEST(BriselTable, WritesOrReplacesTheOutputFile) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::perms permissionsBefore;  // of an out.brs there before; none: no such file
        std::string contentBefore;
        fs::perms permissionsAfter;
    };
    // Mode 0644, which is also what a new file gets under the umask set below: 0666 without 022.
    const auto readWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read;
    // Mode 0640 differs from what the umask gives a new file, so a replacement that forgot to
    // carry over the old mode would show as 0644.
    const auto ownerAndGroup =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const auto writeOnly = fs::perms::owner_write;
    const std::string listing = exampleListing.string();
    // The 100000 bytes of the longer file would leave a tail behind the table if the old content
    // were overwritten without being cut.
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
        // The umask is fixed so that the mode expected of a new file does not depend on the shell
        // that starts the tests.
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
    // symlink_status looks at the link itself where status would follow it. A new file renamed
    // onto link.brs would take the link's place and fail here, even with the right table in it.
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
    // Neither name stands for a file in the empty folder, so no listing gets as far as needing an
    // output.
    const Outcome run = folder.run({"--out-dir", "season/tables", "missing.txt", "season-*.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot read missing.txt: "), std::string::npos) << run.err;
    // Looks at the upper folder, so that a run that made only a part of the path fails too.
    EXPECT_FALSE(fs::exists(folder / "season"));
    // The first listing that can be read makes it, the folders above it too.
    fs::copy_file(exampleListing, folder / "run.txt");
    // The status is still 1 because of missing.txt, although the listing after it is converted.
    EXPECT_EQ(folder.run({"--out-dir", "season/tables", "missing.txt", "run.txt"}).exitCode, 1);
    EXPECT_EQ(readBytes(folder / "season/tables/run.brs"), exampleTable);
}

// Both run.txt and run.lst lead to run.brs. The two listings differ in content, so the last check
// shows that the first table stayed and was not replaced by the second.
TEST(BriselTable, RefusesASecondListingOfTheSameNameInTheOutputFolder) {
    ScratchFolder folder;
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::copy_file(exampleListing, folder / "a/run.txt");
    fs::copy_file(testData / "awkward-lines.txt", folder / "b/run.lst");
    const Outcome run = folder.run({"--out-dir", ".", "a/run.txt", "b/run.lst"});
    EXPECT_EQ(run.exitCode, 1);
    // The expected path is joined by fs::path so that its separator is the platform's own:
    // ./run.brs on Linux.
    EXPECT_EQ(run.err, "brisel-table: cannot write " + (fs::path(".") / "run.brs").string() +
                           ": it already holds the table of a/run.txt\n");
    EXPECT_EQ(readBytes(folder / "run.brs"), exampleTable);
}

TEST(BriselTable, RefusesAnOutputThatIsOneOfTheListings) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string refusal;   // after "cannot write "; empty when the run works
        std::string err = {};  // what the run prints when it works
    };
    // The same file is reached by its own name, by a roundabout path, by a hard link and by a
    // symbolic link, so comparing the names as text would not be enough. With --out-dir the clash
    // comes from the derived name: table.brs gives table.brs again. The --combine case puts the
    // clash on the last listing, so a check of the first one alone would miss it.
    const Case cases[] = {
        {"-o the listing itself",
         {"-o", "run1.txt", "run1.txt"},
         "run1.txt: it is the listing run1.txt"},
        {"-o another name of the listing's folder",
         {"-o", "./sub/../run1.txt", "run1.txt"},
         "./sub/../run1.txt: it is the listing run1.txt"},
        {"-o a hard link to the listing",
         {"-o", "hard.txt", "run1.txt"},
         "hard.txt: it is the listing run1.txt"},
#ifndef _WIN32
        // Wine makes no symbolic links.
        {"-o a symbolic link to the listing",
         {"-o", "soft.txt", "run1.txt"},
         "soft.txt: it is the listing run1.txt"},
#endif
        {"--out-dir onto a listing named .brs",
         {"--out-dir", ".", "table.brs"},
         (fs::path(".") / "table.brs").string() + ": it is the listing table.brs"},
#ifndef _WIN32
        // A device is no file to lose: it is read and written as before.
        {"-o /dev/null with /dev/null as the listing",
         {"-o", "/dev/null", "/dev/null"},
         "",
         "brisel-table: /dev/null holds no estimate rows and no model-selection section\n"},
#endif
        {"--combine onto the last listing",
         {"--combine", "--format", "csv", "-o", "table.brs", "run1.txt", "table.brs"},
         "table.brs: it is the listing table.brs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        fs::create_directory(folder / "sub");
        fs::copy_file(exampleListing, folder / "run1.txt");
        // A hard link is a full second name of the file: tidying up the path does not reveal that
        // it is run1.txt.
        fs::create_hard_link(folder / "run1.txt", folder / "hard.txt");
#ifndef _WIN32
        fs::create_symlink("run1.txt", folder / "soft.txt");
#endif
        fs::copy_file(exampleListing, folder / "table.brs");
        const auto before = folder.snapshot();

        const Outcome run = folder.run(c.args);
        // An empty refusal marks a run that has to succeed, and its standard error is then
        // compared with err instead.
        EXPECT_EQ(run.exitCode, c.refusal.empty() ? 0 : 1);
        EXPECT_EQ(run.err,
                  c.refusal.empty() ? c.err : "brisel-table: cannot write " + c.refusal + "\n");
        EXPECT_EQ(folder.snapshot(), before) << "a listing was changed";
    }
}

TEST(BriselTable, LeavesEverythingAsItWasWhenATableCannotBeWritten) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        RunSetting setting;
        // Only a start, since the case that prints the help to a full device leaves the reason
        // open.
        std::string errStart;
    };
    const std::string listing = exampleListing.string();
    const std::string bigListing = (testData / "awkward-lines.txt").string();
    // A file size limit makes the write fail half way; the signal it raises is ignored so that
    // the write reports the error instead.
    const std::string smallFileLimit = "trap '' XFSZ; ulimit -f 1;";
    // The cases with a size limit convert the bigger listing, because its table has to outgrow the
    // limit for the write to fail. Their targets already hold text, which has to survive the part
    // that was written.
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
        // This is the name that --out-dir folder derives from awkward-lines.txt, so that case
        // meets an old table which it must not damage.
        writeBytes(folder / "folder/awkward-lines.brs", "old table\r\n");
        // Taken after the permissions are set and the last file is written, so that any difference
        // later comes from the run.
        const auto before = folder.snapshot();

        const Outcome run = folder.run(c.args, c.setting);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart);
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

// These names stand for a descriptor that is already open. The table has to go through it at its
// present position, since replacing or emptying the file behind it would lose what others wrote
// there.
TEST(BriselTable, WritesNamesOfOpenFilesInPlace) {
    struct Case {
        const char* name;
        std::string command;
        std::string out;
    };
    // Quoted for the shell, so that a blank in the examples' path does not split it into two
    // arguments.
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

// Ctrl-C, a SIGTERM or a closed terminal while a table is written leaves every file as it was and
// no temporary file; the shell sees the signal's status.
TEST(BriselTable, EndedBySignalLeavesNothing) {
    struct Case {
        const char* name;
        std::string signal;
        std::string target;
        int status;
    };
    // A process ended by a signal gives the shell 128 plus the signal's number: 15 for SIGTERM
    // makes 143, 2 for SIGINT makes 130 and 1 for SIGHUP makes 129. A run that catches the signal
    // and exits with a status of its own choice, such as 1, therefore fails.
    const Case cases[] = {
        {"SIGTERM, a new file", "TERM", "new.brs", 143},
        {"SIGINT, a file to replace", "INT", "file.txt", 130},
        {"SIGHUP, a hard-linked file", "HUP", "one.brs", 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        writeBytes(folder / "file.txt", "keep me\n");
        writeBytes(folder / "one.brs", "old table\r\n");
        // Both names share one content, so a table written part-way into one.brs in place would be
        // seen through two.brs.
        fs::create_hard_link(folder / "one.brs", folder / "two.brs");
        // The listing comes through a FIFO that stays open; the signal comes once brisel-table
        // has its output open (an unnamed file, or a temporary one). Started in the background,
        // it would ignore SIGINT, as the shell makes it. A run that goes on after the signal is
        // ended after half a minute, with status 137.
        const std::string command =
            "mkfifo in; env --default-signal=INT {exe} -o " + c.target + " in 2>err & pid=$!; " +
            "exec 3>in; cat '" + exampleListing.string() + "' >&3; " +
            "until ls -l /proc/$pid/fd 2>/dev/null | grep -q -e '(deleted)' -e '[.]brisel-'; " +
            "do sleep 0.01; done; kill -" + c.signal + " $pid; " +
            "for i in $(seq 3000); do kill -0 $pid 2>/dev/null || break; sleep 0.01; done; " +
            "kill -KILL $pid 2>/dev/null; wait $pid; echo $? >status; exec 3>&-; rm in";
        // Descriptor 3 keeps the FIFO's writing end open after cat is done, so the program goes on
        // waiting for input and cannot finish before the signal. The first loop watches
        // /proc/$pid/fd for the open output; the second tries 3000 times at 0.01 s, about 30 s,
        // before SIGKILL. The program's own status goes into the status file, as the command ends
        // with rm and returns the status of that.
        EXPECT_EQ(folder.shell(command), 0);
        EXPECT_EQ(readBytes(folder / "status"), std::to_string(c.status) + "\n");
        EXPECT_EQ(readBytes(folder / "err"), "");
        // new.brs is missing from the list on purpose: a table that was never finished must not
        // appear under its name. The FIFO is gone because the command removes it.
        EXPECT_EQ(entryNames(folder.path()),
                  (std::vector<std::string>{"err", "file.txt", "one.brs", "status", "two.brs"}));
        EXPECT_EQ(readBytes(folder / "file.txt"), "keep me\n");
        EXPECT_EQ(readBytes(folder / "two.brs"), "old table\r\n");
    }
}

// Pipes wait for the program at their other end, as with any command-line tool.
TEST(BriselTable, ReadsAndWritesPipes) {
    struct Case {
        const char* name;
        std::string command;
    };
    const std::string listing = "'" + exampleListing.string() + "'";
    // Each command clears away the script or FIFO it made, so that only out remains. The first one
    // goes through bash because a plain sh need not know <(...); there $1 is the program and $2
    // the listing. Where a cat runs in the background, wait lets it finish, or out could be read
    // before it is complete.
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
        // The FIFO commands end in rm, so their status says nothing about the program. A failed
        // conversion shows in the content of out instead.
        EXPECT_EQ(folder.shell(c.command), 0);
        EXPECT_EQ(readBytes(folder / "out"), exampleTable);
        EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"out"});
    }
}

}  // namespace
}  // namespace brisel::cli::test
