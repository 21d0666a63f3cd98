// SPDX-License-Identifier: GPL-3.0-or-later
// Writes generated listings into the folder given as the argument, to seed the fuzz corpus
// with the pieces the scan reacts to in the arrangements that reach its deeper branches.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "listing_generator.h"

namespace {

bool writeSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::mt19937 rng(5);
    bool written = true;
    for (int i = 0; i < 12; ++i) {
        written &= writeSeed(folder, "generated-" + std::to_string(i) + ".txt",
                             brisel::table::testing::randomListing(rng, 4 + 6 * i));
    }
    std::string withNul = brisel::table::testing::randomListing(rng, 30);
    withNul.insert(withNul.size() / 2, 1, '\0');
    written &= writeSeed(folder, "generated-nul.txt", withNul);
    written &= writeSeed(folder, "generated-see-without-estimate.txt",
                         brisel::table::testing::seeLinesWithoutEstimate(4) +
                             " Population estimate is 5 with standard error 1\r\n");
    if (!written) {
        std::fprintf(stderr, "make_seeds: cannot write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
