// SPDX-License-Identifier: GPL-3.0-or-later
// The wildcards that brisel-table expands itself on Windows, where the shell does not.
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
#include "windows_scratch_folder.h"

namespace brisel::io::test {
namespace {

using namespace std::chrono_literals;
using Kind = FileError::Kind;

// The folder season-4.txt matches *.txt by name and season-3 holds nothing, so neither may appear
// in a result. seasonal lacks the hyphen that season-* asks for.
TEST(FilesMatching, ExpandsWildcardsInFoldersAndNames) {
    Scratch folder;
    for (const char* name : {"season-1", "season-2", "season-3", "seasonal", "season-4.txt"}) {
        fs::create_directory(folder / name);
    }
    for (const char* name :
         {"season-2/c.txt", "season-1/b.TXT", "season-1/a.txt", "season-2/notes.doc",
          "season-2/hidden.txt", "seasonal/d.txt", "top.txt", "season-x.txt"}) {
        writeBytes(folder / name, "listing");
    }
    // hidden.txt would match season-*\*.txt, so its absence from the first case shows that hidden
    // files are passed over.
    setAttributes(folder / "season-2/hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    // The first two characters are the drive, such as C:, and C:*.txt means the current folder of
    // that drive, not its root.
    const std::string base = folder.path().string();
    struct Case {
        const char* name;
        std::string pattern;
        std::vector<std::string> files;
    };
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
    // The relative patterns are looked up from the current folder, which belongs to the whole
    // process. It is put back before the Scratch is destroyed, since Windows does not remove a
    // folder that is some process's current one.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vectors are compared in order, so the sorting is checked along with the names.
        EXPECT_EQ(filesMatching(c.pattern), c.files);
    }
    fs::current_path(before);
}

}  // namespace
}  // namespace brisel::io::test
