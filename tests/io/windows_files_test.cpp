// SPDX-License-Identifier: GPL-3.0-or-later
// The safe file module on Windows, on real files: what a save keeps of the file it replaces
// (attributes, hard links), that a failed, refused or unfinished save changes nothing and leaves
// no temporary file (a read-only file, a file that another program holds open, names of devices,
// a full disk), Unicode and long names, pipes, a listing that changes while it is read, and the
// wildcards that brisel-table expands itself.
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

#include "io/command_line.h"
#include "io/files.h"
#include "save_cases.h"

namespace brisel::io::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = FileError::Kind;

// These reasons are compared word for word with what the file module reports, so a change of
// wording there must be made here too.
const std::string lockedReason = "it is open in another program";
const std::string readOnlyReason = "it is read-only";
const std::string reservedReason = "the name is reserved for a device";

// The name that reaches a file whatever its length: the full path behind \\?\.
std::wstring systemName(const fs::path& path) {
    return L"\\\\?\\" + fs::absolute(path).lexically_normal().make_preferred().native();
}

// Opens a file as another program would, with the access and sharing given.
HANDLE openAs(const fs::path& path, DWORD access, DWORD sharing) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to get a handle to a folder, which identityOf asks for.
    // OPEN_EXISTING makes a missing file fail instead of creating it.
    return ::CreateFileW(systemName(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Holds a file open as another program does while it lives: Excel holds its open workbooks for
// reading and lets nobody else write them.
class HeldOpen {
public:
    // `sharing` is what others may still do while the handle is open. A failed open does not
    // throw, so tests ask held() before they rely on it.
    HeldOpen(const fs::path& path, DWORD sharing) : m_file(openAs(path, GENERIC_READ, sharing)) {}
    ~HeldOpen() { release(); }
    // The object owns its handle; a copy would close it a second time.
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool held() const { return m_file != INVALID_HANDLE_VALUE; }
    void release() {
        // The member is set to invalid as the handle is taken out, so a second release, or the
        // destructor after a release, does nothing.
        if (held()) ::CloseHandle(std::exchange(m_file, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE m_file;
};

// Sharing both reading and writing lets this open succeed beside a HeldOpen that shares reading,
// so snapshots can be taken while a file is held.
std::string readBytes(const fs::path& path) {
    const HANDLE file = openAs(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    // The failure becomes part of the text, so a snapshot goes on and differs from one in which
    // the file could be read.
    if (file == INVALID_HANDLE_VALUE) return "(cannot be read)";
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    // ReadFile succeeds with 0 bytes at the end of a file, so both the result and the count are
    // needed to stop.
    while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    ::CloseHandle(file);
    return bytes;
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    // CREATE_ALWAYS empties a file that is already there. Windows gives a file made this way the
    // archive attribute, which is why the cases below expect FILE_ATTRIBUTE_ARCHIVE.
    const HANDLE file = ::CreateFileW(systemName(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The ASSERT macros return from the function they stand in, which must therefore be void. The
    // calling test is not stopped by them.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write test file " << path.string();
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

// A missing file gives INVALID_FILE_ATTRIBUTES, which equals none of the attributes expected in
// this file.
DWORD attributesOf(const fs::path& path) { return ::GetFileAttributesW(systemName(path).c_str()); }

// The attributes are replaced as a whole: passing only FILE_ATTRIBUTE_HIDDEN would take away the
// archive attribute.
void setAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(systemName(path).c_str(), attributes)) << path.string();
}

// Makes one level only, so the parent must exist. Through systemName it also works where the path
// is longer than MAX_PATH.
void makeFolder(const fs::path& path) {
    ASSERT_TRUE(::CreateDirectoryW(systemName(path).c_str(), nullptr)) << path.string();
}

// Where a file is stored, how many names it has, and its creation time.
struct Identity {
    DWORD volume = 0;
    // Together with the volume, the index tells one file from another: names that are hard links
    // to one file share it.
    ULONGLONG index = 0;
    DWORD links = 0;
    ULONGLONG created = 0;
};

// A file that cannot be opened gives an Identity of zeros, not an error, so this can be asked
// about a target that does not exist yet.
Identity identityOf(const fs::path& path) {
    Identity identity;
    // Asking only for the attributes does not clash with the sharing of other handles, so this
    // also works on a file that is held open.
    const HANDLE file = openAs(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    BY_HANDLE_FILE_INFORMATION information{};
    if (file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &information)) {
        // Each 64-bit value comes in two halves. The high one is widened before the shift, as a
        // 32-bit value cannot be shifted by 32. High 1 and low 2 give 4294967296 + 2 = 4294967298.
        identity = {information.dwVolumeSerialNumber,
                    (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                    information.nNumberOfLinks,
                    (ULONGLONG{information.ftCreationTime.dwHighDateTime} << 32) |
                        information.ftCreationTime.dwLowDateTime};
    }
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return identity;
}

bool underWine() {
    // Wine's ntdll.dll exports this function and that of Windows does not. The module is loaded in
    // every process, so its handle is there to ask.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The entries below `folder`, each folder before what it holds, by their names relative to it;
// listed with the system's own calls, which reach names beyond MAX_PATH.
std::vector<fs::path> entriesBelow(const fs::path& folder, const fs::path& relative = {}) {
    std::vector<fs::path> names;
    WIN32_FIND_DATAW entry;
    // Joining an empty path would add a separator at the end, so the top level uses the folder as
    // it is.
    const fs::path searched = relative.empty() ? folder : folder / relative;
    // This call already delivers the first entry, which is why the loop below tests for the next
    // one at its end.
    const HANDLE find = ::FindFirstFileW((systemName(searched) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring_view name = entry.cFileName;
        // Following . or .. would recurse without end. In a do-while, continue goes to the
        // condition, so the next entry is still fetched.
        if (name == L"." || name == L"..") continue;
        // The path copies the name, because the view points into `entry`, which the next call
        // overwrites.
        names.push_back(relative / name);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // The recursive call finishes before the first push_back of this loop, so the
            // reference to names.back() is not used after the vector may have moved its elements.
            for (fs::path& inner : entriesBelow(folder, names.back())) {
                names.push_back(std::move(inner));
            }
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

// A fresh empty folder in the system's temporary folder, removed with all it holds.
class Scratch {
public:
    Scratch() {
        std::random_device seed;
        // Two random numbers in the name keep test processes that run at the same time from
        // meeting in one folder.
        m_path = fs::temp_directory_path() /
                 ("brisel-io-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(m_path);
    }
    ~Scratch() {
        // The list has each folder before its contents, so walking it backwards empties a folder
        // before removing it: first a\b, then a. RemoveDirectoryW refuses a folder that still
        // holds something.
        auto names = entriesBelow(m_path);
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            // A read-only file cannot be deleted, so its attributes are reset before the attempt.
            const std::wstring entry = systemName(m_path / *name);
            ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
            // DeleteFileW fails for a folder, and only then is the entry removed as one. Errors
            // are ignored here, so a file still held open would stay behind; tests declare their
            // HeldOpen after the Scratch to have it closed first.
            if (!::DeleteFileW(entry.c_str())) ::RemoveDirectoryW(entry.c_str());
        }
        ::RemoveDirectoryW(systemName(m_path).c_str());
    }
    // A copy would remove the folder while the other object still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& name) const { return m_path / name; }

    // Every entry below the folder by relative name: attributes, links, where it is stored and
    // its content. Equal snapshots mean that nothing was added, removed, replaced or changed.
    std::map<std::wstring, std::string> snapshot() const {
        // The wide name is the key, so that Unicode names are compared as the system stores them.
        std::map<std::wstring, std::string> entries;
        for (const fs::path& name : entriesBelow(m_path)) {
            const DWORD attributes = attributesOf(m_path / name);
            const Identity identity = identityOf(m_path / name);
            // The index makes a file that was replaced by one with the same bytes count as a
            // change. The creation time is not part of the description.
            std::string description = "attributes " + std::to_string(attributes) + " links " +
                                      std::to_string(identity.links) + " index " +
                                      std::to_string(identity.index);
            // A folder has no bytes to read; what it holds appears as entries of its own.
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                description += " [" + readBytes(m_path / name) + "]";
            }
            entries[name.native()] = description;
        }
        return entries;
    }

    // The relative names of every entry below the folder, sorted, in UTF-8.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& [name, description] : snapshot()) names.push_back(fs::path(name).string());
        return names;
    }

private:
    fs::path m_path;
};

// A file to replace, file.txt, and a file of two names, one.brs and two.brs, to write in place.
void putFilesToWrite(const Scratch& folder) {
    writeBytes(folder / "file.txt", "keep me\n");
    writeBytes(folder / "one.brs", "old table\r\n");
    // CreateHardLinkW takes the new name first and the existing file second. Moving another file
    // onto one.brs would part the two names, which is why such a file has to be written in place.
    ASSERT_TRUE(::CreateHardLinkW(systemName(folder / "two.brs").c_str(),
                                  systemName(folder / "one.brs").c_str(), nullptr));
}

// A folder path longer than MAX_PATH (260 characters) below `base`, made.
fs::path longFolderBelow(const fs::path& base) {
    fs::path folder = base;
    // Each level adds 60 characters and a separator, 5 x 61 = 305 in all, so the path passes 260
    // whatever the length of `base`. Each single name stays below the 255 that a file system
    // allows.
    for (int level = 0; level < 5; ++level) {
        folder /= std::string(60, static_cast<char>('a' + level));
        // The levels are made one by one because makeFolder needs the parent to be there.
        makeFolder(folder);
    }
    return folder;
}

TEST(SaveFile, KeepsWhatTheFileItReplacesIs) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> setUp;
        fs::path target;                   // the name saved to
        fs::path written;                  // the file that must then hold the new bytes
        std::vector<std::string> entries;  // every entry afterwards
        DWORD attributes = 0;              // of the file before and after; none: a new file
        bool keepsIndex = false;           // the file must be written in place
    };
    // Where the target exists, its attributes are given, and that also turns on the checks of
    // links and creation time. The last case saves through sub and back out of it, so the file
    // must land in tables.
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
             // Both attributes are set because the save must keep the whole set, not just the
             // hidden one.
             setAttributes(s / "hidden.brs", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
         },
         "hidden.brs",
         "hidden.brs",
         {"hidden.brs"},
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"a file with a second hard link, written in place for both names",
         [](const Scratch& s) {
             // The old content is long so that bytes left over behind the new table would be
             // found. Saving to one.brs and reading two.brs shows that both names still lead to
             // the same file.
             writeBytes(s / "one.brs", std::string(5000, 'o'));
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
            // Each run gets its own folder, so no case sees files that another one left.
            Scratch folder;
            c.setUp(folder);
            // Taken after the setup and before the save. For a new file it is all zeros, and the
            // comparisons below are then skipped.
            const Identity old = identityOf(folder / c.written);

            const auto error = errorOf([&] { save(way, folder / c.target, newTable); });
            // EXPECT lets the run go on, so a failed save also shows what it did to the folder.
            EXPECT_FALSE(error) << describe(error);

            EXPECT_EQ(readBytes(folder / c.written), newTable);
            EXPECT_EQ(folder.entries(), c.entries) << "a temporary file was left, or a name lost";
            const Identity now = identityOf(folder / c.written);
            // Zero can stand for a new file because Windows reports a file without special
            // attributes as FILE_ATTRIBUTE_NORMAL, which is not zero.
            if (c.attributes != 0) {
                EXPECT_EQ(attributesOf(folder / c.written), c.attributes);
                EXPECT_EQ(now.links, old.links);
                // Wine takes a file's creation time from its last change of status.
                if (!underWine()) {
                    // A new file moved into the place of the old one has a creation time of its
                    // own, unless the old one is carried over.
                    EXPECT_EQ(now.created, old.created) << "the creation time was not kept";
                }
            }
            if (c.keepsIndex) {
                // The same index means that the bytes went into the existing file. A replaced file
                // may get another index, so this is asked only of the case written in place.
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
        // Guards the test itself: with a shorter path it would pass without ever going beyond
        // MAX_PATH.
        ASSERT_GT(file.native().size(), 300u);
        // The first round creates the file and the second replaces it, so both ways through a save
        // meet the long name.
        for (const std::string table : {"first table\r\n", "second table\r\n"}) {
            const auto error = errorOf([&] { save(way, file, table); });
            EXPECT_FALSE(error) << describe(error);
            EXPECT_EQ(readBytes(file), table);
        }
        std::string read;
        const auto error = errorOf([&] {
            // The bytes were checked with the test's own calls above; this reads them through
            // InputFile, which must cope with the long name too.
            InputFile input = InputFile::open(file, Waiting::refuse);
            char block[64];
            while (const std::size_t got = input.read(block)) read.append(block, got);
        });
        EXPECT_FALSE(error) << describe(error);
        EXPECT_EQ(read, "second table\r\n");
    }
}

TEST(SaveFile, ThatIsRefusedOrFailsChangesNothingAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        fs::path target;
        Kind kind;
        std::string reason;
        bool needsWine = false;
    };
    // Device names count whatever their case, their extension or the spaces before it: nul.brs,
    // Com1.txt and "LPT9 .csv" all have to be refused. The full device differs in kind, as it can
    // be opened and fails only when written to.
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
            // Leaves out this one case outside Wine; the other cases still run.
            if (c.needsWine && !underWine()) continue;
            Scratch folder;
            writeBytes(folder / "file.txt", "keep me\n");
            writeBytes(folder / "read-only.brs", "old table\r\n");
            // Set only after the content is written, since a read-only file cannot be opened for
            // writing.
            setAttributes(folder / "read-only.brs", FILE_ATTRIBUTE_READONLY);
            writeBytes(folder / "locked.xlsx", "old workbook");
            fs::create_directory(folder / "folder");
            // Shares reading, so the snapshots can still read the workbook, but no writing.
            // Declared after `folder`, it is closed before the folder is removed.
            const HeldOpen excel(folder / "locked.xlsx", FILE_SHARE_READ);
            ASSERT_TRUE(excel.held());
            // Taken once all files, attributes and the hold are in place, so that any difference
            // later comes from the save.
            const auto before = folder.snapshot();
            // The full device is an absolute path and is used as it stands; the other targets lie
            // in this run's folder.
            const fs::path target = c.target.is_absolute() ? c.target : folder / c.target;

            const auto error = errorOf([&] { save(way, target, bigTable); });
            // Must be an ASSERT, because the lines below read the error through the optional.
            ASSERT_TRUE(error) << "the save did not fail";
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
    // Moving a new file onto an old name needs the right to delete the old file. Leaving out
    // FILE_SHARE_DELETE is thus enough to stop the save in the second case, although writing is
    // shared.
    const Case cases[] = {
        {"held for reading, letting nobody write it", FILE_SHARE_READ},
        {"held, letting others write it but not delete it", FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        writeBytes(folder / "table.brs", "old table\r\n");
        const auto before = folder.snapshot();
        // Optional, so that the file can be opened in the middle of the save and let go before the
        // last snapshot.
        std::optional<HeldOpen> other;
        const auto error = errorOf([&] {
            // The file is still free here, so creating and writing must succeed. The hold begins
            // only afterwards, and finish() is the step that meets it.
            OutputFile output = OutputFile::create(folder / "table.brs", Waiting::refuse);
            output.write(newTable);
            other.emplace(folder / "table.brs", c.sharing);
            // Inside the lambda, ASSERT returns only from the lambda; the save is then left
            // unfinished and the check of the error below fails.
            ASSERT_TRUE(other->held());
            output.finish();
        });
        EXPECT_EQ(describe(error), "cannotWrite: " + lockedReason);
        // Let go first, so that the snapshot is taken under the same conditions as the one before
        // the save.
        other.reset();
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

TEST(OutputFile, LeftUnfinishedChangesNothing) {
    // One target for each way a save can go: a new file, a file to replace, and a file with two
    // names to write in place.
    const fs::path targets[] = {"new.brs", "file.txt", "one.brs"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        Scratch folder;
        putFilesToWrite(folder);
        const auto before = folder.snapshot();
        {
            OutputFile output = OutputFile::create(folder / target, Waiting::refuse);
            // The output is destroyed at the closing brace without finish(), so these 100000 bytes
            // must reach neither the target nor a file left beside it.
            output.write(std::string(100000, 'x'));
        }
        // For one.brs this also shows that the shared content was not touched before finish().
        EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
    }
}

// The next save in a folder removes the temporary files that killed saves left there: files
// with a temporary file's name that no program holds open; nothing else.
TEST(SaveFile, RemovesStaleTemporaryFilesOnly) {
    Scratch folder;
    // The names of this kind have sixteen hexadecimal digits between .brisel- and .tmp. notOurs
    // has the same beginning and end but other characters between them, so it must stay.
    const std::string stale = ".brisel-0123456789abcdef.tmp";
    const std::string inUse = ".brisel-1111111111111111.tmp";
    const std::string linked = ".brisel-3333333333333333.tmp";
    const std::string notOurs = ".brisel-notours.tmp";
    const std::string aFolder = ".brisel-4444444444444444.tmp";
    for (const std::string& name : {stale, inUse, linked, notOurs}) writeBytes(folder / name, "x");
    // With a second name, kept.brs, the file is more than a leftover of a killed save, and both
    // names must survive.
    ASSERT_TRUE(::CreateHardLinkW(systemName(folder / "kept.brs").c_str(),
                                  systemName(folder / linked).c_str(), nullptr));
    // A folder may carry a matching name too, and must not be taken for a temporary file.
    makeFolder(folder / aFolder);
    // A save that is still going holds its file open.
    const HeldOpen running(folder / inUse, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    // The hold shares even deletion, so Windows would not protect the file by itself: the save has
    // to notice that someone has it open.
    ASSERT_TRUE(running.held());

    saveFile(folder / "out.brs", newTable, Waiting::refuse);

    // entries() returns sorted names, so the expected list is sorted as well. Of the files made
    // above only `stale` is missing from it.
    std::vector<std::string> kept = {inUse, linked, notOurs, aFolder, "kept.brs", "out.brs"};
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
    // 256 << 10 is 262144 bytes, four times the limit of 65536, so the write fails after part of
    // the table has gone out.
    const std::string bigTable(256 << 10, 't');
    for (const Way way : {Way::whole, Way::streamed}) {
        for (const fs::path& target : targets) {
            SCOPED_TRACE(std::string(wayName(way)) + ", " + target.string());
            Scratch folder;
            putFilesToWrite(folder);
            const auto before = folder.snapshot();
            const auto error = errorOf([&] { save(way, folder / target, bigTable); });
            ASSERT_TRUE(error) << "the save did not fail";
            // The target itself can be opened, so the failure must be reported as one of writing
            // and not of creating.
            EXPECT_EQ(kindName(error->kind()), std::string("cannotWrite"));
            // For one.brs, which has a second name, a half-written table must not show under
            // either name.
            EXPECT_EQ(folder.snapshot(), before) << "files were changed, added or removed";
        }
    }
}

TEST(InputFile, ReportsAFileThatChangesWhileItIsRead) {
    struct Case {
        const char* name;
        std::function<bool(const Scratch&)> change;  // after the first block; true when done
        bool changed;
        std::size_t readSize = 0;  // bytes read when not `changed`
    };
    // 64 << 10 is 65536 bytes. The first read takes at most 4096 of them, so at least 61440 are
    // still unread when the change is made.
    const std::size_t size = 64 << 10;
    const Case cases[] = {
        {"left alone", [](const Scratch&) { return true; }, false, size},
        {"truncated",
         [](const Scratch& s) {
             // The open InputFile must share writing, or this change from outside would fail.
             fs::resize_file(s / "listing.txt", 1000);
             return true;
         },
         true},
        {"moved aside and replaced by a file of the same size, as editors save",
         [&](const Scratch& s) {
             // The same size as the listing, so the size alone cannot give the exchange away.
             // Renaming the open file works only if InputFile shares deletion.
             writeBytes(s / "other.txt", std::string(size, 'o'));
             return ::MoveFileW(systemName(s / "listing.txt").c_str(),
                                systemName(s / "listing.bak").c_str()) &&
                    ::MoveFileW(systemName(s / "other.txt").c_str(),
                                systemName(s / "listing.txt").c_str());
         },
         true},
        {"grown",
         [&](const Scratch& s) {
             // Growing is not an error: the reader goes on to the new end and gets 2 x 65536 =
             // 131072 bytes.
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
        // One block is read before the change, so that the change falls in the middle of the
        // reading.
        std::size_t read = input.read(block);
        ASSERT_TRUE(c.change(folder));
        // Only the rest of the reading is watched for errors; `read` goes on counting from the
        // first block.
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
    // The wildcard reaches InputFile::open unexpanded, since filesMatching gives back a pattern
    // that matched nothing. It must then read like the name of a missing file.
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
        // These are regular files, folders and missing names, with nothing to wait for, so both
        // settings must give the same outcome.
        for (const Waiting waiting : {Waiting::refuse, Waiting::allow}) {
            std::string read;
            const auto error = errorOf([&] {
                InputFile input = InputFile::open(folder / c.file, waiting);
                char block[64];
                while (const std::size_t got = input.read(block)) read.append(block, got);
            });
            // Bytes and errors share one string, so an unexpected error shows its words in the
            // failure.
            EXPECT_EQ(error ? describe(error) : read, c.outcome);
        }
    }
}

// A pipe that a server thread offers under a fresh name, for one client.
class PipeServer {
public:
    // The direction is seen from the server: PIPE_ACCESS_OUTBOUND makes a pipe that the client
    // reads, PIPE_ACCESS_INBOUND one that it writes.
    explicit PipeServer(DWORD direction) {
        std::random_device seed;
        m_name = L"\\\\.\\pipe\\brisel-test-" + std::to_wstring(seed());
        // One instance only, with a buffer of 65536 bytes each way. The pipe exists from here on,
        // so a client can open it even before the server thread waits for one.
        m_pipe = ::CreateNamedPipeW(m_name.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536,
                                    65536, 0, nullptr);
    }
    // Closes the handle that the threads use through pipe(), so a thread must be joined before its
    // server goes out of scope.
    ~PipeServer() { ::CloseHandle(m_pipe); }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    fs::path name() const { return m_name; }
    HANDLE pipe() const { return m_pipe; }

private:
    std::wstring m_name;
    HANDLE m_pipe;
};

TEST(Waiting, PipesAreRefusedAtOnceOrReadAndWrittenAsCommandLineToolsDo) {
    // Larger than the pipe's buffers, so the two sides have to work at the same time.
    const std::string listing(200000, 'l');
    {
        SCOPED_TRACE("a pipe to read from, refused");
        PipeServer server(PIPE_ACCESS_OUTBOUND);
        // Runs in a thread of its own, so that an open that waits is reported after five seconds.
        auto error = std::async(std::launch::async, [&] {
            return errorOf([&] { InputFile::open(server.name(), Waiting::refuse); });
        });
        ASSERT_EQ(error.wait_for(5s), std::future_status::ready) << "it waited";
        EXPECT_EQ(kindName(error.get()->kind()), std::string("cannotOpen"));
    }
    {
        SCOPED_TRACE("a pipe to read from, read");
        PipeServer server(PIPE_ACCESS_OUTBOUND);
        // The flush waits until the client has read everything. It has to come before the
        // disconnect, which throws away whatever is still unread.
        std::thread writer([&] {
            ::ConnectNamedPipe(server.pipe(), nullptr);
            DWORD written = 0;
            ::WriteFile(server.pipe(), listing.data(), static_cast<DWORD>(listing.size()), &written,
                        nullptr);
            ::FlushFileBuffers(server.pipe());
            ::DisconnectNamedPipe(server.pipe());
        });
        std::string read;
        const auto error = errorOf([&] {
            InputFile input = InputFile::open(server.name(), Waiting::allow);
            // The length of what comes through a pipe is not known when it is opened.
            EXPECT_FALSE(input.size());
            char block[4096];
            while (const std::size_t got = input.read(block)) read.append(block, got);
        });
        // Joined before the comparison, and before the server's handle is closed at the end of the
        // scope.
        writer.join();
        EXPECT_FALSE(error) << describe(error);
        EXPECT_EQ(read, listing);
    }
    {
        SCOPED_TRACE("a pipe to write to, refused");
        PipeServer server(PIPE_ACCESS_INBOUND);
        const auto error = errorOf([&] { saveFile(server.name(), "table", Waiting::refuse); });
        EXPECT_EQ(describe(error), "cannotCreate: Resource temporarily unavailable");
    }
    {
        SCOPED_TRACE("a pipe to write to, written");
        PipeServer server(PIPE_ACCESS_INBOUND);
        std::string received;
        std::thread reader([&] {
            ::ConnectNamedPipe(server.pipe(), nullptr);
            char block[4096];
            DWORD got = 0;
            // The loop ends when the save closes its end of the pipe: ReadFile then fails, since
            // there is no writer any more.
            while (::ReadFile(server.pipe(), block, sizeof block, &got, nullptr) && got > 0) {
                received.append(block, got);
            }
        });
        const auto error =
            errorOf([&] { save(Way::streamed, server.name(), listing, Waiting::allow); });
        // `received` belongs to the thread until this join.
        reader.join();
        EXPECT_FALSE(error) << describe(error);
        EXPECT_EQ(received, listing);
    }
}

// brisel-table expands `*` and `?` in listing names itself on Windows.
TEST(FilesMatching, ExpandsWildcardsInFoldersAndNames) {
    Scratch folder;
    // season-4.txt is a folder whose name matches *.txt, there to show that only files are
    // returned.
    for (const char* name : {"season-1", "season-2", "season-3", "seasonal", "season-4.txt"}) {
        fs::create_directory(folder / name);
    }
    for (const char* name :
         {"season-2/c.txt", "season-1/b.TXT", "season-1/a.txt", "season-2/notes.doc",
          "season-2/hidden.txt", "seasonal/d.txt", "top.txt", "season-x.txt"}) {
        writeBytes(folder / name, "listing");
    }
    // Without this attribute hidden.txt would belong to the first case's result.
    setAttributes(folder / "season-2/hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    const std::string base = folder.path().string();
    struct Case {
        const char* name;
        std::string pattern;
        std::vector<std::string> files;
    };
    // b.TXT is expected for *.txt because case does not count in Windows names. The separators and
    // the leading path come back as they were typed in the pattern.
    const Case cases[] = {
        {"files in matching folders, sorted, without hidden files or folders",
         "season-*\\*.txt",
         {"season-1\\a.txt", "season-1\\b.TXT", "season-2\\c.txt"}},
        {"files only, in the current folder", "*.txt", {"season-x.txt", "top.txt"}},
        {"separators kept as typed", "season-?/*.doc", {"season-2/notes.doc"}},
        {"a full path",
         base + "\\season-1\\?.txt",
         {base + "\\season-1\\a.txt", base + "\\season-1\\b.TXT"}},
        {"the current folder of a drive",
         base.substr(0, 2) + "*.txt",
         {base.substr(0, 2) + "season-x.txt", base.substr(0, 2) + "top.txt"}},
        {"no match: the pattern itself", "winter-*\\*.txt", {"winter-*\\*.txt"}},
        {"no wildcard: the name itself, there or not", "season-1\\a.txt", {"season-1\\a.txt"}},
        {"a name without wildcards that is not there", "missing.txt", {"missing.txt"}},
    };
    const fs::path before = fs::current_path();
    // The patterns without a full path depend on this. The change holds for the whole process, and
    // the old folder is restored below before the Scratch is removed.
    fs::current_path(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filesMatching(c.pattern), c.files);
    }
    fs::current_path(before);
}

}  // namespace
}  // namespace brisel::io::test
