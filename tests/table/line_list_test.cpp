// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/line_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "table/line_ends.h"

namespace brisel::table {
namespace {

// Checks how TextLineList splits a text into lines, reads them by index and grows by appending,
// and how raw file bytes become listing text with CR LF breaks. Most tests run a table of named
// cases, with the name put in the trace so that a failure tells which row broke. linesOf reads a
// list through count and get alone, so two lists can be compared as plain vectors whatever they
// keep inside.
std::vector<Text> linesOf(const LineList& list) {
    std::vector<Text> lines;
    for (int i = 0; i < list.count(); ++i) lines.push_back(list.get(i));
    return lines;
}

TEST(LineListTest, CountsAndGetsLinesAsATextAreaBreaksThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Text> lines;
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"one line with break", "a\r\n", {"a"}},
        {"final empty line not counted", "a\r\n\r\n", {"a", ""}},
        {"lone break", "\r\n", {""}},
        {"last line without break", "a\r\nb", {"a", "b"}},
        {"lone LF and lone CR", "a\nb\rc", {"a", "b", "c"}},
        {"CR before CR LF is two breaks", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"tabs and high bytes kept", "\tx\xff \r\n", {"\tx\xff "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(TextLineList(c.text)), c.lines);
    }
}

TEST(LineListTest, GetBeyondTheCountIsEmptyAndLongLinesAreCut) {
    // Must be longer than maxLineLength, since the first expectation wants exactly that many
    // characters back.
    const std::string longLine(5000, 'x');
    const TextLineList list(longLine + "\r\nshort\r\n");
    EXPECT_EQ(list.get(0), std::string(maxLineLength, 'x'));
    EXPECT_EQ(list.get(1), "short");
    // Index 2 equals the count: the break after "short" ends that line and starts no third one.
    EXPECT_EQ(list.get(2), "");
    EXPECT_EQ(list.get(99), "");
    EXPECT_EQ(list.get(-1), "");
}

// The break goes after the new line when the text is empty or already ends with one, and before it
// otherwise. So "a" plus "b" gives "a\r\nb", still without a final break, and a lone LF counts as
// a finished line.
TEST(LineListTest, AppendPutsTheBreakAfterOrBeforeTheLine) {
    struct Case {
        const char* name;
        std::string before;
        std::string_view line;
        std::string after;
    };
    const Case cases[] = {
        {"empty area", "", "a", "a\r\n"},
        {"area ending with a break", "a\r\n", "b", "a\r\nb\r\n"},
        {"area ending without a break", "a", "b", "a\r\nb"},
        {"empty line to a finished area", "a\r\n", "", "a\r\n\r\n"},
        {"area ending with a lone LF", "a\n", "b", "a\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLineList list(c.before);
        list.count();  // the index kept across appends must stay right
        list.append(c.line);
        EXPECT_EQ(list.text(), c.after);
        // A list built afresh from the expected text is the reference for the lines of the list
        // that grew by append.
        EXPECT_EQ(linesOf(list), linesOf(TextLineList(c.after)));
    }
}

TEST(LineListTest, ClearEmptiesTheText) {
    TextLineList list("a\r\nb\r\n");
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // After clear the list must act like an empty one, so the break follows "c" and none comes
    // before it.
    list.append("c");
    EXPECT_EQ(list.text(), "c\r\n");
}

TEST(LoadRuleTest, MakesLineEndsUniformAndCutsAtNul) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The inputs with a NUL need the s suffix: as plain literals they would end at the NUL when
    // turned into a std::string.
    const Case cases[] = {
        {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"LF", "a\nb\n", "a\r\nb\r\n"},
        {"CR", "a\rb\r", "a\r\nb\r\n"},
        {"mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"CR CR LF", "a\r\r\n", "a\r\n\r\n"},
        {"LF CR", "a\n\rb", "a\r\n\r\nb"},
        {"cut at the first NUL", "ab\0c\nd"s, "ab"},
        {"NUL first", "\0abc"s, ""},
        {"empty", "", ""},
        {"high bytes unchanged", "\x80\xff\n", "\x80\xff\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listingFromFileBytes(c.bytes), c.text);
    }
}

TEST(LoadRuleTest, BlockByBlockGivesTheTextOfTheWholeFile) {
    using namespace std::string_literals;
    for (const std::string& bytes : {"a\r\nb\rc\nd\r"s, "\r\n\r\n\n\r"s, "ab\r\ncd\0e\r\nf"s}) {
        // Both ends are included, so one of the two blocks is empty at the first and last cut.
        // With "a\r\nb..." a cut of 2 parts CR from LF, and the two must still give one break.
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "cut after " << cut << " bytes");
            // A new object for each cut, because it carries what it saw at the end of one block
            // into the next.
            UniformLineEnds uniform;
            std::string text;
            uniform.add(std::string_view(bytes).substr(0, cut), text);
            uniform.add(std::string_view(bytes).substr(cut), text);
            EXPECT_EQ(text, listingFromFileBytes(bytes));
            // Must hold too when the NUL lies in the first block and a second one is still added.
            EXPECT_EQ(uniform.ended(), bytes.find('\0') != std::string::npos);
        }
    }
}

}  // namespace
}  // namespace brisel::table
