// SPDX-License-Identifier: GPL-3.0-or-later
// Running brisel-table on POSIX systems: through the shell, as a user's script would.
#include <sys/wait.h>

#include <cstdlib>

#include "runner.h"

namespace brisel::cli::test {
namespace {

// Builds one shell line from the program's path, its arguments and the redirections, and turns the
// resulting wait status into an exit code. start() quotes each word and hands the line to shell(),
// which enters the folder first, so relative paths count from there. Inside single quotes only the
// quote itself needs care: it's becomes 'it'\''s'.
std::string shellQuoted(std::string_view word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// -1 stands for a process that did not exit by itself, for example one ended by a signal.
int exitStatus(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

int ScratchFolder::start(const std::vector<std::string>& args, const RunSetting& setting,
                         const fs::path& out, const fs::path& err) const {
    // exec replaces the shell that ran the setup, so limits set there hold for the program. The
    // setup must bring its own separator, as in "ulimit -f 1;".
    std::string command = setting.shellSetup + " exec " + shellQuoted(BRISEL_TABLE_EXE);
    for (const auto& arg : args) command += " " + shellQuoted(arg);
    command += " <" + shellQuoted(setting.input.empty() ? "/dev/null" : setting.input.string());
    command += " >" + shellQuoted(out.string());
    command += " 2>" + shellQuoted(err.string());
    return shell(command);
}

int ScratchFolder::shell(std::string command) const {
    replaceAll(command, "{exe}", shellQuoted(BRISEL_TABLE_EXE));
    // The braces put the whole command behind &&; without them, whatever follows a semicolon in it
    // would run even if cd had failed.
    const std::string line = "cd " + shellQuoted(m_path.string()) + " && { " + command + "; }";
    return exitStatus(std::system(line.c_str()));
}

}  // namespace brisel::cli::test
