// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace brisel::io {

/// The program's arguments in UTF-8, without its own name. On Windows they are read from the
/// system's UTF-16 command line, so that every file name arrives whole whatever the code page;
/// elsewhere they are `argv` as the shell gave them.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// The files that a file argument names. On Windows, where neither cmd.exe nor PowerShell expands
/// `*` and `?`, the existing files that match it, sorted by name; folders may hold wildcards too
/// ("season-*\*.txt"), and `\` and `/` both separate them. Elsewhere the shell has expanded it
/// already. An argument without wildcards, or one that matches nothing, stands for itself.
std::vector<std::string> filesMatching(const std::string& argument);

/// Lets standard input, output and error carry bytes unchanged: binary mode where the system
/// would translate line ends (Windows), and a Windows console set to show UTF-8 messages until
/// the program ends.
void setUpStandardStreams();

/// Lets Brisel's installer and uninstaller tell that a program of the folder they work on is
/// running. On Windows it holds, until the program ends, the mutex named "Brisel running in " and
/// the program's folder in lower case with `/` for `\` (no mutex name holds `\`): "Brisel running
/// in c:/program files/brisel". Elsewhere it does nothing.
void announceRunning();

}  // namespace brisel::io
