// SPDX-License-Identifier: GPL-3.0-or-later
// What the POSIX tests of the file module share: reading and writing a test file's bytes, a
// file's status, and a fresh folder that can tell whether anything in it changed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brisel::io::test {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.flush()) << "cannot write test file " << path;
}

inline struct stat statusOf(const fs::path& path) {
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

}  // namespace brisel::io::test
