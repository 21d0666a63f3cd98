// SPDX-License-Identifier: GPL-3.0-or-later
// Running brisel-table on POSIX systems: through the shell, as a user's script would.
#include <sys/wait.h>

#include <cstdlib>

#include "runner.h"

namespace brisel::cli::test {
namespace {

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

int exitStatus(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

Outcome ScratchFolder::run(const std::vector<std::string>& args, const RunSetting& setting) const {
    const fs::path outFile = m_path.parent_path() / (m_path.filename().string() + ".out");
    const fs::path errFile = m_path.parent_path() / (m_path.filename().string() + ".err");
    std::string command = setting.shellSetup + " exec " + shellQuoted(BRISEL_TABLE_EXE);
    for (const auto& arg : args) command += " " + shellQuoted(arg);
    command += " <" + shellQuoted(setting.input.empty() ? "/dev/null" : setting.input.string());
    command += " >" + shellQuoted((setting.stdoutTo.empty() ? outFile : setting.stdoutTo).string());
    command += " 2>" + shellQuoted(errFile.string());

    Outcome result;
    result.exitCode = shell(command);
    result.out = readBytes(outFile);
    result.err = readBytes(errFile);
    std::error_code ec;
    fs::remove(outFile, ec);
    fs::remove(errFile, ec);
    return result;
}

int ScratchFolder::shell(std::string command) const {
    replaceAll(command, "{exe}", shellQuoted(BRISEL_TABLE_EXE));
    const std::string line = "cd " + shellQuoted(m_path.string()) + " && { " + command + "; }";
    return exitStatus(std::system(line.c_str()));
}

}  // namespace brisel::cli::test
