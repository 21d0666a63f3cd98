// SPDX-License-Identifier: GPL-3.0-or-later
// The number conversions give the bytes of the standard's, whichever library the core is built
// with: these are what GCC's library gives.
#include "table/portable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <system_error>

namespace brisel::portable {
namespace {

// Calls the form of toChars that takes neither a format nor a precision. The text ends at the
// returned pointer, because toChars writes no terminating null; building the string from the whole
// buffer would bring in the zero bytes behind it.
std::string shortest(double value) {
    // The longest text expected from this helper, that of the largest double, has 23 characters,
    // so 64 leave ample room.
    std::array<char, 64> buffer{};
    const auto result = toChars(buffer.data(), buffer.data() + buffer.size(), value);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(buffer.data(), result.ptr);
}

TEST(Portable, ShortestFormIsFixedOrExponentWhicheverIsShorter) {
    struct Case {
        const char* name;
        double value;
        const char* expected;
    };
    // The forms are compared by character count, exponent sign and at least two exponent digits
    // included: 0.0001 takes six characters in fixed form but five as 1e-04, while 0.001234 takes
    // eight against nine for 1.234e-03. In fixed form a large whole number shows its exact digits,
    // not the shortest digits padded with zeros.
    const Case cases[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "-0"},
        {"a tenth", 0.1, "0.1"},
        {"an estimate", 118.0, "118"},
        {"a standard error", 6.2841, "6.2841"},
        {"negative", -3.2, "-3.2"},
        {"trailing zeros shorter than an exponent", 1500.0, "1500"},
        {"a tie between the forms goes to fixed", 123456.0, "123456"},
        {"an exponent shorter than zeros", 1e16, "1e+16"},
        {"beyond 2^53 a whole number is printed exactly", 42635762390269952.0, "42635762390269952"},
        {"the double nearest 1e23", 1e23, "1e+23"},
        {"small with a two-digit exponent", 1e-5, "1e-05"},
        {"1e-04 is shorter than 0.0001", 0.0001, "1e-04"},
        {"small in fixed form", 0.001234, "0.001234"},
        {"three-digit exponent", 2.5e250, "2.5e+250"},
        {"the largest double", 1.7976931348623157e308, "1.7976931348623157e+308"},
        {"the smallest subnormal", 5e-324, "5e-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shortest(c.value), c.expected);
    }
}

TEST(Portable, FormsWithPrecisionArePrintfs) {
    struct Case {
        const char* name;
        double value;
        std::chars_format format;
        int precision;
        const char* expected;
    };
    // 2.5 and 118.25 are exact in binary, so they are true ties and go to the even digit: 2 and
    // 118.2. The double written 1.005 lies slightly below that decimal, so two places give 1.00.
    // In general format the precision counts significant digits: 123456789 has exponent 8, not
    // below the precision 4, so it turns scientific with three decimals.
    const Case cases[] = {
        {"fixed rounds half to even", 2.5, std::chars_format::fixed, 0, "2"},
        {"fixed rounds the double, not its decimal", 1.005, std::chars_format::fixed, 2, "1.00"},
        {"fixed one decimal", 118.25, std::chars_format::fixed, 1, "118.2"},
        {"scientific keeps zeros", 2.5e250, std::chars_format::scientific, 2, "2.50e+250"},
        {"scientific no decimals", 0.000123, std::chars_format::scientific, 0, "1e-04"},
        {"general small", 1e-5, std::chars_format::general, 3, "1e-05"},
        {"general large", 123456789.0, std::chars_format::general, 4, "1.235e+08"},
        {"general drops zeros", 150.0, std::chars_format::general, 6, "150"},
        {"general all digits", 0.1, std::chars_format::general, 17, "0.10000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char, 64> buffer{};
        const auto result =
            toChars(buffer.data(), buffer.data() + buffer.size(), c.value, c.format, c.precision);
        // A failed conversion ends the test here, before the text up to the returned pointer is
        // compared.
        ASSERT_EQ(result.ec, std::errc());
        EXPECT_EQ(std::string(buffer.data(), result.ptr), c.expected);
    }
}

TEST(Portable, TooSmallABufferIsRefused) {
    // The shortest form of 6.2841 needs six characters, two more than this buffer holds.
    std::array<char, 4> buffer{};
    EXPECT_EQ(toChars(buffer.data(), buffer.data() + buffer.size(), 6.2841).ec,
              std::errc::value_too_large);
}

TEST(Portable, ReadingNumbers) {
    struct Case {
        const char* name;
        const char* text;
        std::errc error;
        std::size_t read;  // characters taken
        double value;
    };
    // The count shows where reading stopped, also when the number is out of range: 1e400 is
    // refused but all five characters are taken. In 1e the exponent has no digits, so reading
    // stops after the 1. For the rows with an error the value column is a mere filler.
    const Case cases[] = {
        {"decimal", "6.2841", std::errc(), 6, 6.2841},
        {"leading point", ".5", std::errc(), 2, 0.5},
        {"trailing point", "5.", std::errc(), 2, 5.0},
        {"exponent", "1.5E+03", std::errc(), 7, 1500.0},
        {"negative", "-3.2", std::errc(), 4, -3.2},
        {"stops at text", "12abc", std::errc(), 2, 12.0},
        {"an exponent without digits is not taken", "1e", std::errc(), 1, 1.0},
        {"zero from zeros is zero", "0.000e999", std::errc(), 9, 0.0},
        {"subnormal", "4.9e-324", std::errc(), 8, 5e-324},
        {"too large", "1e400", std::errc::result_out_of_range, 5, 0.0},
        {"too small", "1e-400", std::errc::result_out_of_range, 6, 0.0},
        {"a plus sign is not taken", "+1", std::errc::invalid_argument, 0, 0.0},
        {"no digits", "-.e1", std::errc::invalid_argument, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double value = 0;
        const std::size_t length = std::strlen(c.text);
        const auto result = fromChars(c.text, c.text + length, value);
        EXPECT_EQ(result.ec, c.error);
        // With no number recognised, neither the end of reading nor the value is checked.
        if (c.error == std::errc::invalid_argument) continue;
        EXPECT_EQ(result.ptr - c.text, static_cast<std::ptrdiff_t>(c.read));
        // An out-of-range number is checked for its error and its length, but not for what is left
        // in the variable.
        if (c.error == std::errc()) {
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
}  // namespace brisel::portable
