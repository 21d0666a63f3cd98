// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/splits.h"

#include <gtest/gtest.h>

namespace brisel::table {
namespace {

// Checks the two splitters that put tabs into a line of text in place. Both tests walk a table of
// cases: a Text is built from the input, handed to the splitter and compared with the expected
// bytes. The cases fix which positions are looked at: from the third character to the last but
// one.
struct SplitCase {
    const char* name;
    std::string_view line;
    std::string_view expected;
};

// In MMMM the first two and the last M are skipped, so one tab goes in, before the third.
TEST(SplitsTest, ModelSplitPutsATabBeforeEveryExaminedM) {
    const SplitCase cases[] = {
        {"three cells, first M unexamined", "Model  Ma  Mb", "Model  \tMa  \tMb"},
        {"M as the last character is not examined", "Mean M", "Mean M"},
        {"run of M", "MMMM", "MM\tMM"},
        {"M inside a word counts", "abcMd", "abc\tMd"},
        {"lower-case m never", "model mm", "model mm"},
        {"M at position 2 unexamined", "xMxx", "xMxx"},
        {"three characters unchanged", "aMb", "aMb"},
        {"empty", "", ""},
        {"models line", " Model          M(o)   M(h)   M(b)  M(bh)",
         " Model          \tM(o)   \tM(h)   \tM(b)  \tM(bh)"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Text line(c.line);
        splitAtModels(line);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(SplitsTest, PointSplitPutsATabOneCharacterAheadOfEveryExaminedPoint) {
    const SplitCase cases[] = {
        {"one digit before the point", "Val  0.25  1.50  0.75", "Val  \t0.25  \t1.50  \t0.75"},
        {"two digits before the point are cut", "Val  12.5  0.5", "Val  1\t2.5  \t0.5"},
        {"point at position 2 unexamined", ".5 0.5", ".5 \t0.5"},
        {"point as the last character unexamined", "Val 0.25.", "Val \t0.25."},
        {"point at position 3", "ab.cd", "a\tb.cd"},
        {"three characters unchanged", "1.5", "1.5"},
        {"empty", "", ""},
        {"second of two adjacent points", "ab..cd", "a\tb\t..cd"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Text line(c.line);
        splitAtPoints(line);
        EXPECT_EQ(line, c.expected);
    }
}

}  // namespace
}  // namespace brisel::table
