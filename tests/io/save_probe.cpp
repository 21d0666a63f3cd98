// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a text through brisel::io::saveFile, so that a test can run a save as another user:
//   io_save_probe FILE TEXT
// Exit status 0 when the save worked; 1, with "KIND: reason" on standard error, when it failed.
#include <cstdio>

#include "io/files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: io_save_probe FILE TEXT\n");
        return 2;
    }
    try {
        brisel::io::saveFile(argv[1], argv[2], brisel::io::Waiting::refuse);
        return 0;
    } catch (const brisel::io::FileError& error) {
        std::fprintf(stderr, "%d: %s\n", static_cast<int>(error.kind()), error.reason().c_str());
        return 1;
    }
}
