// SPDX-License-Identifier: GPL-3.0-or-later
#include "splits.h"

namespace brisel::table {

// Positions are one-based; the length grows with every tab, so it is read anew at every test.

void splitAtModels(Text& line) {
    int p = 3;
    while (p < length(line)) {
        if (line[static_cast<size_t>(p - 1)] == 'M') {
            insertAt(line, "\t", p);
            p += 2;
        } else {
            ++p;
        }
    }
}

void splitAtPoints(Text& line) {
    int p = 3;
    while (p < length(line)) {
        if (line[static_cast<size_t>(p - 1)] == '.') {
            insertAt(line, "\t", p - 1);
            p += 2;
        } else {
            ++p;
        }
    }
}

}  // namespace brisel::table
