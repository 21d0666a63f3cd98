// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_generator.h"

#include <array>
#include <string_view>

namespace brisel::table::testing {
namespace {

// Makes listing text for the scan tests, either random or of one fixed troublesome shape. The
// random kind draws a piece for most of its lines from this table, which mixes well-formed lines
// with near misses in case, spacing and wording, and then draws a line break. The fixed kind
// repeats a "See " line that no estimate line ever follows. Both build one string and leave
// splitting it into lines to the caller.
constexpr std::array<std::string_view, 49> pieces = {
    " Model selection criteria.  Model selected has maximum value.",
    "Model selection criteria.",
    " model selection criteria.",
    " Model          M(o)   M(h)   M(b)  M(bh)   M(t)  M(th)  M(tb) M(tbh)",
    " Criteria       0.54   0.73   0.18   1.00   0.21   0.66   0.63   0.56",
    " Criteria      12.5  0.5 .5 x.",
    " See model M(o) of the Monograph for details.",
    " See model M(h) of the Monograph for details.",
    " See model M(bh), the removal model",
    " See model M(bh), Polar variant",
    " See removal model M(bh)",
    "See model M(h)",
    " See Model M(o)",
    "See ",
    "See",
    " See this note. See model M(t)",
    " see model M(t)",
    " See model M(t) 1.5 for details. x",
    " Population estimate is    118 with standard error      6.2841",
    " Population estimate is    477 with standard error     63.2590",
    " Interpolated population estimate is    57 with standard error    3.9",
    " Bias-corrected population estimate is    61 with standard error    4.25",
    " Population estimate is 118",
    " Population estimate is 57 (Interpolated) with standard error 3.9",
    " population estimate is 12 se 3",
    " Interpolated Bias-corrected population estimate is 9 with standard error 1",
    " See Population estimate is 7 with standard error 1",
    " 95% confidence interval   105 to   140",
    " Approximate 95 percent confidence interval   353 to   617",
    " 95% confidence interval 105 to 140",
    " 95% confidence interval   105 - 140",
    " confidence   105 to 140",
    " Likelihood interval   104 to   139",
    " Profile likelihood interval   353 to   616",
    " Likelihood   104 to   139",
    " Likelihood interval 104",
    "",
    "",
    " Number of trapping occasions was 11",
    " Number of animals captured, M(t+1), was   281",
    " Number of animals captured, M(t+1), was\t50 of them",
    " Number of animals captured, M(t+1)",
    " Population estimation under model M(th), estimator of Chao, Lee and Jeng.",
    " See Chao, Lee, and Jeng (1992) for details.",
    "\t\tM.M.M\t..",
    " caf\xe9 \xff\x80 See model \xe9t\xe9",
    "  Order         1       2       3       4       5",
    " to interval to interval",
    "MMMM....",
};

// CR LF stands twice, so it is drawn half of the time and LF and CR a quarter each. A CR, an empty
// piece and then an LF join into one CR LF, so a listing can have fewer lines than were asked for.
constexpr std::array<std::string_view, 4> lineBreaks = {"\r\n", "\r\n", "\n", "\r"};

}  // namespace

std::string randomListing(std::mt19937& rng, int lineCount) {
    // The distribution includes both bounds, hence size() - 1 here and below.
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<size_t> lineBreak(0, lineBreaks.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text;
    for (int i = 0; i < lineCount; ++i) {
        // Rolls 0 and 1 give an overlong line, 2 to 5 a model name with a random number, and the
        // other 94 of 100 a piece from the table.
        const int roll = percent(rng);
        if (roll < 2) {
            // A line longer than the line list returns, with a recognisable word near the cut.
            text += std::string(4090 + static_cast<size_t>(percent(rng) % 10), ' ');
            // The piece starts after 4090 to 4099 blanks, so the cut falls at varying places
            // around it.
            text += pieces[piece(rng)];
        } else if (roll < 6) {
            // The digits are not padded: draws of 12 and 5 give " M(th) 12.5".
            text += " M(th) " + std::to_string(percent(rng)) + "." + std::to_string(percent(rng));
        } else {
            text += pieces[piece(rng)];
        }
        // Lines before the last always get a break; the last gets one about half of the time, so
        // both endings of a text occur.
        if (i + 1 < lineCount || percent(rng) < 50) text += lineBreaks[lineBreak(rng)];
    }
    return text;
}

std::string seeLinesWithoutEstimate(int blocks) {
    std::string text;
    // A scan that searches forward from each "See " line reads to the end every time. With 3
    // blocks, which are 6 lines, that is 6 + 4 + 2 = 12 lines, and the sum grows with the square
    // of the number of blocks.
    for (int i = 0; i < blocks; ++i) {
        text += " See model M(" + std::to_string(i) + ") of the Monograph for details.\r\n";
        text += " Number of trapping occasions was 11\r\n";
    }
    return text;
}

}  // namespace brisel::table::testing
