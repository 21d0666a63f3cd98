// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the runner that are the same on every system; runner_posix.cpp and
// runner_windows.cpp start the program.
#include "runner.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace brisel::cli::test {

// Gives a test a private folder under a random name, runs the program in it and turns what the
// program left behind into plain values that can be compared. run() has the system-specific
// start() send both streams to files and reads them back once start() has returned. The file
// helpers work in binary mode, so line endings are compared exactly as written.
ScratchFolder::ScratchFolder() {
    std::random_device seed;
    std::ostringstream name;
    name << "brisel-cli-test-" << std::hex << seed() << seed();
    m_path = fs::temp_directory_path() / name.str();
    fs::create_directories(m_path);
}

ScratchFolder::~ScratchFolder() {
    // With an error_code a failed removal is ignored; an exception leaving a destructor would end
    // the whole test program.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

Outcome ScratchFolder::run(const std::vector<std::string>& args, const RunSetting& setting) const {
    // The capture files lie beside the folder, not in it, so snapshot() does not see them. The
    // destructor would miss them too, hence their removal below.
    const fs::path outFile = m_path.parent_path() / (m_path.filename().string() + ".out");
    const fs::path errFile = m_path.parent_path() / (m_path.filename().string() + ".err");
    Outcome result;
    result.exitCode =
        start(args, setting, setting.stdoutTo.empty() ? outFile : setting.stdoutTo, errFile);
    result.out = readBytes(outFile);
    result.err = readBytes(errFile);
    std::error_code ec;
    fs::remove(outFile, ec);
    fs::remove(errFile, ec);
    return result;
}

std::map<std::string, std::string> ScratchFolder::snapshot() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(m_path)) {
        const std::string name = fs::relative(entry.path(), m_path).generic_string();
        // symlink_status() does not follow links, so a link is described by the path it points to,
        // not by what the target holds.
        const auto status = entry.symlink_status();
        std::ostringstream description;
        description << "mode " << std::oct << static_cast<unsigned>(status.permissions()) << ' ';
        if (fs::is_symlink(status)) {
            description << "link to " << fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            description << "folder";
        } else {
            description << "file " << readBytes(entry.path());
        }
        entries[name] = description.str();
    }
    return entries;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail to reach the file until they are flushed, so the check comes after
    // the flush; a failed open shows here too.
    if (!out.flush()) throw std::runtime_error("cannot write test file " + path.string());
}

std::vector<std::string> entryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the names are sorted to be comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace brisel::cli::test
