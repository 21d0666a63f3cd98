// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a text through brisel::io, so that a test can run a save as another user or kill it:
//   io_save_probe [--named] FILE TEXT [COPIES [streamed]]
// The file's new content is TEXT, COPIES times over (once unless given), written whole through
// saveFile or, with "streamed", in pieces through OutputFile. Exit status 0 when the save worked;
// 1, with "KIND: reason" on standard error, when it failed. With --named every temporary file is
// a named one, as on a file system without unnamed files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/files.h"
#include "io/files_testing.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--named") {
        brisel::io::testing::useNamedTemporaryFiles(true);
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: io_save_probe [--named] FILE TEXT [COPIES [streamed]]\n");
        return 2;
    }
    const std::string_view text = argv[2];
    const long copies = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1;
    const bool streamed = argc > 4 && std::string_view(argv[4]) == "streamed";
    try {
        if (streamed) {
            brisel::io::OutputFile output =
                brisel::io::OutputFile::create(argv[1], brisel::io::Waiting::refuse);
            for (long copy = 0; copy < copies; ++copy) output.write(text);
            output.finish();
        } else {
            std::string content;
            content.reserve(text.size() * static_cast<std::size_t>(copies));
            for (long copy = 0; copy < copies; ++copy) content += text;
            brisel::io::saveFile(argv[1], content, brisel::io::Waiting::refuse);
        }
        return 0;
    } catch (const brisel::io::FileError& error) {
        std::fprintf(stderr, "%d: %s\n", static_cast<int>(error.kind()), error.reason().c_str());
        return 1;
    }
}
