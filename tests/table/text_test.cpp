// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace brisel::table {
namespace {

// Checks the text helpers whose positions count from 1 (finding, cutting out, deleting and
// inserting) and the trimming on the left. Tables of cases pin down the edges, such as position 0,
// counts past the end and empty input. The search is also compared with the standard one on 20000
// random inputs. deleteAt and insertAt change a Text in place, so a new one is built for each
// case, while the other helpers return their result.
TEST(TextTest, FindGivesOneBasedPositionOrZero) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view pattern;
        int expected;
    };
    const Case cases[] = {
        {"at the start", "See model", "See", 1},
        {"first of two", "a to b to c", "to", 3},
        {"absent", "abc", "x", 0},
        {"case-sensitive", "see ", "See ", 0},
        {"empty pattern", "abc", "", 0},
        {"empty text", "", "a", 0},
        {"text shorter than pattern", "ab", "abc", 0},
        {"whole text", "abc", "abc", 1},
        {"at the end", "abc", "c", 3},
        {"bytes above 127", "x\xe9y", "\xe9", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(c.text, c.pattern), c.expected);
    }
}

// find tests many positions at a time, the last ones overlapping those before: every offset of
// a match, in texts shorter and longer than such a group, and bytes next to a zero or one byte
// that a word-wide test can mistake, must still give the first match.
TEST(TextTest, FindAgreesWithAPlainSearch) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(4096);
    // The length 7 is given because the literal holds a NUL, at which the string would otherwise
    // end after three characters.
    const std::string alphabet("ab \0\x01\x80\xff", 7);
    auto randomText = [&](size_t size) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text += alphabet[rng() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(rng() % 80);
        std::string pattern = randomText(1 + rng() % 4);
        // A random pattern of several bytes seldom occurs in the text, so even rounds cut the
        // pattern out of it: up to 30 bytes in rounds divisible by 6, up to 6 in the other even
        // ones. substr shortens a piece that would run past the end.
        if (round % 2 == 0 && !text.empty()) {
            const size_t at = rng() % text.size();
            pattern = text.substr(at, 1 + rng() % (round % 3 == 0 ? 30 : 6));
        }
        // The pattern has at least one byte here. An empty one would not do: the standard search
        // finds it at offset 0, which makes 1 expected, while find gives 0.
        const size_t at = std::string_view(text).find(pattern);
        const int expected = at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
        ASSERT_EQ(find(text, pattern), expected)
            << testing::PrintToString(text) << " " << testing::PrintToString(pattern);
    }
}

TEST(TextTest, SubstringClampsAndEmptiesAtTheEdges) {
    struct Case {
        const char* name;
        int p;
        int n;
        std::string_view expected;
    };
    const Case cases[] = {
        {"middle", 2, 3, "bcd"},      {"count past the end stops there", 4, 99, "de"},
        {"p = 0", 0, 2, ""},          {"p negative", -1, 2, ""},
        {"p past the end", 6, 1, ""}, {"p at the last character", 5, 1, "e"},
        {"n = 0", 2, 0, ""},          {"n negative", 2, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(substring("abcde", c.p, c.n), c.expected);
    }
    EXPECT_EQ(substring("", 1, 1), "");
}

// A count too large is cut to what is left: deleting 24 characters from the 14 of the Population
// line leaves nothing.
TEST(TextTest, DeleteAtChangesOnlyInsideTheText) {
    struct Case {
        const char* name;
        std::string_view text;
        int p;
        int n;
        std::string_view expected;
    };
    const Case cases[] = {
        {"middle", "abcde", 2, 2, "ade"},
        {"count past the end deletes to the end", "abcde", 3, 99, "ab"},
        {"p = 0 changes nothing", "abcde", 0, 2, "abcde"},
        {"p past the end changes nothing", "abcde", 6, 1, "abcde"},
        {"n = 0 changes nothing", "abcde", 1, 0, "abcde"},
        {"n negative changes nothing", "abcde", 1, -3, "abcde"},
        {"empty text", "", 1, 1, ""},
        {"first 24 of a short line", " Population 57", 1, 24, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text text(c.text);
        deleteAt(text, c.p, c.n);
        EXPECT_EQ(text, c.expected);
    }
}

// The text has three characters, so position 4 is just past the last one and appends; larger
// positions are brought back to it.
TEST(TextTest, InsertAtClampsThePosition) {
    struct Case {
        const char* name;
        std::string_view piece;
        int p;
        std::string_view expected;
    };
    const Case cases[] = {
        {"middle", "\t", 2, "a\tbc"},
        {"front", "\t", 1, "\tabc"},
        {"p < 1 counts as 1", "x", -5, "xabc"},
        {"append", "x", 4, "abcx"},
        {"p past the end appends", "x", 99, "abcx"},
        {"empty piece", "", 2, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text text("abc");
        insertAt(text, c.piece, c.p);
        EXPECT_EQ(text, c.expected);
    }
}

// A byte such as 0xA0 is negative where char is signed, so a plain comparison with a blank would
// drop it.
TEST(TextTest, TrimLeftDropsControlCharactersAndBlanksOnly) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"blanks", "   118 ", "118 "},
        {"tab CR LF and other controls", "\t\r\n\x01\x1f x", "x"},
        {"bytes above 127 stay", "\xa0x", "\xa0x"},
        {"only blanks", " \t ", ""},
        {"empty", "", ""},
        {"nothing to trim", "a b", "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimLeft(c.text), c.expected);
    }
}

}  // namespace
}  // namespace brisel::table
