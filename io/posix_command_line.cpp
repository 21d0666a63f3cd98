// SPDX-License-Identifier: GPL-3.0-or-later
// The command line on POSIX systems, where the shell has split it and expanded its wildcards:
// the arguments as given, and nothing to set up or announce.
#include <algorithm>
#include <string>
#include <vector>

#include "command_line.h"

namespace brisel::io {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::vector<std::string> filesMatching(const std::string& argument) { return {argument}; }

void setUpStandardStreams() {}

void announceRunning() {}

}  // namespace brisel::io
