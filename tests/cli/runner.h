// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::cli::test {

namespace fs = std::filesystem;

/// What one run of brisel-table gave.
struct Outcome {
    int exitCode = -1;
    std::string out;  ///< standard output, unless it was sent elsewhere
    std::string err;  ///< standard error
};

/// How to run brisel-table besides its arguments.
struct RunSetting {
    fs::path input = {};          ///< file on standard input; none (/dev/null) when empty
    fs::path stdoutTo = {};       ///< where standard output goes instead of being captured
    std::string shellSetup = {};  ///< shell commands run first, e.g. "ulimit -f 1;"
};

/// A fresh empty folder in the system's temporary folder, removed with all it holds when the
/// object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& name) const { return m_path / name; }

    /// Runs brisel-table with `args` in this folder and waits for it.
    Outcome run(const std::vector<std::string>& args, const RunSetting& setting = {}) const;
    /// Runs a shell command line in this folder, with "{exe}" standing for brisel-table's path;
    /// gives its exit status.
    int shell(std::string command) const;
    /// Every entry below the folder, by relative name: its kind, permissions and content. Two
    /// equal snapshots mean nothing was added, removed or changed.
    std::map<std::string, std::string> snapshot() const;

private:
    // Starts brisel-table with `args` in this folder, its standard output and error going to
    // `out` and `err`, and waits for it; gives its exit status. One for each system.
    int start(const std::vector<std::string>& args, const RunSetting& setting, const fs::path& out,
              const fs::path& err) const;

    fs::path m_path;
};

/// The bytes of a file; empty when it cannot be read.
std::string readBytes(const fs::path& path);
/// Creates or replaces a file with exactly `bytes`.
void writeBytes(const fs::path& path, std::string_view bytes);
/// The names of the entries directly in `folder`, sorted.
std::vector<std::string> entryNames(const fs::path& folder);

}  // namespace brisel::cli::test
