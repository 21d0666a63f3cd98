// SPDX-License-Identifier: GPL-3.0-or-later
#include "splits.h"

namespace brisel::table {

// The rule walks one-based positions from 3 while the position is less than the length, which
// grows by one with every tab, and moves on by two after a tab: so the characters examined are
// those of the original text from its third to the one before its last. Tabs are put in from
// the back in one pass, each character moved once.

void splitAtModels(Text& line) {
    const size_t size = line.size();
    size_t tabs = 0;
    for (size_t i = 2; i + 1 < size; ++i) tabs += line[i] == 'M' ? 1 : 0;
    if (tabs == 0) return;
    line.resize(size + tabs);
    for (size_t i = size; i-- > 0 && tabs > 0;) {
        const char c = line[i];
        line[i + tabs] = c;
        // The tab goes right before the "M".
        if (c == 'M' && i >= 2 && i + 1 < size) line[i + --tabs] = '\t';
    }
}

void splitAtPoints(Text& line) {
    const size_t size = line.size();
    size_t tabs = 0;
    for (size_t i = 2; i + 1 < size; ++i) tabs += line[i] == '.' ? 1 : 0;
    if (tabs == 0) return;
    line.resize(size + tabs);
    char next = '\0';  // the original character after the one at i
    for (size_t i = size; i-- > 0 && tabs > 0;) {
        const char c = line[i];
        line[i + tabs] = c;
        // The tab goes one character ahead of the point.
        if (next == '.' && i >= 1 && i + 3 <= size) line[i + --tabs] = '\t';
        next = c;
    }
}

}  // namespace brisel::table
