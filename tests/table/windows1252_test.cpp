// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace brisel::table {
namespace {

TEST(Windows1252Test, OtherProgramsTextBecomesOneByteACharacter) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ASCII and line ends", u"a\tb\r\nc\n", "a\tb\r\nc\n"},
        {"Latin-1 letters", u"caf\u00e9 \u00ff", "caf\xe9 \xff"},
        {"the code page's letters beyond Latin-1", u"\u20ac\u201c\u2122\u0160\u0178",
         "\x80\x93\x99\x8a\x9f"},
        {"the five undefined bytes' control characters", u"\u0081\u008d\u008f\u0090\u009d",
         "\x81\x8d\x8f\x90\x9d"},
        {"other control characters of 0x80 to 0x9F", u"\u0080\u009f", "??"},
        {"letters the code page lacks, one ? each", u"\u0141\u4e2d", "??"},
        {"a character beyond the first 65536: one ? for its pair", u"a\U0001F600b", "a?b"},
        {"a lone high half", std::u16string{u'x', char16_t(0xD83D), u'y'}, "x?y"},
        {"a lone low half", std::u16string{u'x', char16_t(0xDE00), u'y'}, "x?y"},
        {"a high half at the end", std::u16string{u'x', char16_t(0xD83D)}, "x?"},
        {"two high halves, then a pair",
         std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "??"},
        {"a NUL is kept", std::u16string{u'a', u'\0', u'b'}, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windows1252OfUtf16(c.text), c.bytes);
    }
}

TEST(Windows1252Test, BytesBecomeOneUnitEach) {
    EXPECT_EQ(utf16OfWindows1252(""), u"");
    EXPECT_EQ(utf16OfWindows1252("caf\xe9\r\n\x80\x93"), u"caf\u00e9\r\n\u20ac\u201c");
}

// A copy that goes through another program as Unicode and comes back keeps every byte.
TEST(Windows1252Test, EveryByteComesBackThroughUtf16) {
    std::string every;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    const std::u16string text = utf16OfWindows1252(every);
    // A wrong length stops the test here, before the contents are compared.
    ASSERT_EQ(text.size(), every.size());
    EXPECT_EQ(windows1252OfUtf16(text), every);
}

}  // namespace
}  // namespace brisel::table
