// SPDX-License-Identifier: GPL-3.0-or-later
#include "listings.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

namespace brisel::bench {
namespace {

// Builds synthetic analysis listings, either whole in a string or streamed to a file. A run is
// appended piece by piece to one string, and its random numbers come from one seeded generator
// passed by reference, so a draw added, dropped or moved changes the values that follow. The
// string and file versions start from the same seed and number their runs alike, so they give the
// same text for the same size and shape. Lines that begin with " See " mark the estimate blocks,
// and the row count at the end relies on that wording.
constexpr std::array<const char*, 8> models = {"M(o)", "M(h)",  "M(b)",  "M(bh)",
                                               "M(t)", "M(th)", "M(tb)", "M(tbh)"};

// The formatted text must stay under 512 characters: snprintf returns the length the full text
// needs, and the string is built with that length.
std::string format(const char* pattern, auto... values) {
    char line[512];
    const int n = std::snprintf(line, sizeof line, pattern, values...);
    return std::string(line, static_cast<size_t>(n));
}

// The estimate line of model `m` and its two interval lines.
void appendEstimate(std::string& out, std::mt19937& rng, size_t m, int estimate) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The numbers are positions in `models`: 1 is M(h) and 5 is M(th). Reordering that array means
    // changing them too.
    const char* kind = m == 1   ? " Interpolated population"
                       : m == 5 ? " Bias-corrected population"
                                : " Population";
    out += format("%s estimate is %6d with standard error %11.4f\r\n\r\n", kind, estimate,
                  unit(rng) * 90.0);
    // The limits are fixed distances from the estimate: 450 gives 420 to 510 here and 421 to 508
    // below. The callers never pass less than 50, so the lower limits stay positive.
    out += format(" Approximate 95 percent confidence interval %5d to %5d\r\n\r\n", estimate - 30,
                  estimate + 60);
    out +=
        format(" Profile likelihood interval %5d to %5d\r\n\r\n\r\n", estimate - 29, estimate + 58);
}

// Appends one run with eight estimate blocks. The animals caught and the number of occasions are
// drawn once and repeated in every block, so the run agrees with itself.
void appendRun(std::string& out, std::mt19937& rng, int run, Shape shape) {
    std::uniform_int_distribution<int> animals(40, 900);
    std::uniform_int_distribution<int> occasions(3, 18);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int caught = animals(rng);
    const int days = occasions(rng);

    out += "\f\r\n                        Program  CAPTURE\r\n\r\n";
    out += " Capture-recapture analysis for closed populations.\r\n\r\n";
    out += format(" Page %4d                                        14-Jun-1988\r\n\r\n", run);
    out += format(" Title:  Trapping grid %d\r\n\r\n", run);
    out += format(" Number of trapping occasions was %2d\r\n", days);
    out += format(" Number of animals captured, M(t+1), was %5d\r\n", caught);
    out += " Frequencies of capture, f(i)\r\n i=   ";
    for (int i = 1; i <= days; ++i) out += format("%7d", i);
    out += "\r\n f(i)=";
    // Integer division brings the draw of 40 to 900 down to 4 to 90. The same distribution is
    // scaled in this way for the other counts.
    for (int i = 1; i <= days; ++i) out += format("%7d", animals(rng) / 10);
    out += "\r\n\r\n Model selection criteria.  Model selected has maximum value.\r\n\r\n";
    out += " Model          M(o)   M(h)   M(b)  M(bh)   M(t)  M(th)  M(tb) M(tbh)\r\n";
    out += " Criteria    ";
    // Seven characters a value put each number under its model's name: the first one ends in
    // column 20, as M(o) does in the line above.
    for (size_t m = 0; m < models.size(); ++m) out += format("%7.2f", unit(rng));
    // The verdict is fixed text and does not follow from the random criteria above it.
    out += "\r\n\r\n\r\n Appropriate model probably is M(bh)\r\n";
    out += " Suggested estimator: see the section for model M(bh).\r\n\r\n";

    for (size_t m = 0; m < models.size(); ++m) {
        // A quarter of a new draw adds 10 to 225, so the estimate is always above the number
        // caught: 400 caught and a draw of 203 give 450.
        const int estimate = caught + animals(rng) / 4;
        out += " Population estimation for the model below.\r\n";
        out += format(" See model %s of the Monograph for details.\r\n\r\n", models[m]);
        out += format(" Number of trapping occasions was %2d\r\n", days);
        out += format(" Number of animals captured, M(t+1), was %5d\r\n\r\n", caught);
        out += format(" Estimated probability of capture, p-hat =   %.4f\r\n\r\n", unit(rng));
        // The dense shape keeps the test line and the estimate but leaves out the tables and the
        // histogram. It also takes fewer random numbers, so the two shapes part in their values
        // after the first block even with the same seed.
        if (shape == Shape::dense) {
            out += format(
                "  Chi-square value = %9.3f  Degrees of freedom = %2d  "
                "Probability of larger value = %.5f\r\n\r\n",
                unit(rng) * 30.0, days - 1, unit(rng));
            appendEstimate(out, rng, m, estimate);
            continue;
        }
        out += " Occasion  j=    ";
        for (int i = 1; i <= days; ++i) out += format("%6d", i);
        out += "\r\n Animals caught n(j)=";
        for (int i = 1; i <= days; ++i) out += format("%6d", animals(rng) / 8);
        out += "\r\n Newly caught  u(j)=";
        for (int i = 1; i <= days; ++i) out += format("%6d", animals(rng) / 12);
        out += "\r\n Estimated p-hat(j)=";
        for (int i = 1; i <= days; ++i) out += format("%6.2f", unit(rng));
        out += "\r\n\r\n Histogram of u(j), the newly caught animals\r\n";
        for (int row = 0; row < 6; ++row) {
            out += "  ";
            // Each cell is six characters wide and filled at random, so the stars do not add up to
            // the u(j) printed above.
            for (int i = 1; i <= days; ++i) out += unit(rng) < 0.5 ? "     *" : "      ";
            out += "\r\n";
        }
        out += format(
            "  Chi-square value = %9.3f  Degrees of freedom = %2d  "
            "Probability of larger value = %.5f\r\n\r\n",
            unit(rng) * 30.0, days - 1, unit(rng));
        appendEstimate(out, rng, m, estimate);
    }
}

// The title page of a run, as the analysis prints it at the top of every page.
void appendPageHead(std::string& out, int page, int run) {
    out += "\f\r\n                        Program  CAPTURE\r\n\r\n";
    out += " Capture-recapture analysis for closed populations.\r\n\r\n";
    out += format(" Page %4d                                        14-Jun-1988\r\n\r\n", page);
    out += format(" Title:  Trapping grid %d\r\n\r\n", run);
}

// A run as a field season's listing holds it, about 5 KB: the counts, the tests, the
// model-selection section and the estimate blocks of the eight models and of Pollock and Otto's
// estimator, some of which print no estimate or no likelihood interval.
void appendWholeRun(std::string& out, std::mt19937& rng, int run) {
    std::uniform_int_distribution<int> animals(40, 900);
    std::uniform_int_distribution<int> occasions(4, 9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int caught = animals(rng);
    const int days = occasions(rng);
    // Each call draws new values, so the three tests of a run differ, while the degrees of freedom
    // stay at one less than the occasions.
    const auto chiSquare = [&] {
        out += format(
            "  Chi-square value = %9.3f  Degrees of freedom = %2d  "
            "Probability of larger value = %.5f\r\n",
            unit(rng) * 30.0, days - 1, unit(rng));
    };
    const auto counts = [&] {
        out += format(" Number of trapping occasions was %2d\r\n", days);
        out += format(" Number of animals captured, M(t+1), was %5d\r\n\r\n", caught);
    };

    // A whole run takes two pages, so run 3 has pages 5 and 6; the second head comes before the
    // sixth block.
    appendPageHead(out, 2 * run - 1, run);
    out += format(" Number of trapping occasions was %2d\r\n", days);
    out += format(" Number of animals captured, M(t+1), was %5d\r\n", caught);
    out += format(" Total number of captures, n., was %5d\r\n\r\n", caught * 3);
    out += " Frequencies of capture, f(i)\r\n i=        ";
    for (int i = 1; i <= days; ++i) out += format("%7d", i);
    out += "\r\n f(i)=     ";
    for (int i = 1; i <= days; ++i) out += format("%7d", animals(rng) / 10);
    out += "\r\n\r\n Occasion  j=           ";
    for (int i = 1; i <= days; ++i) out += format("%6d", i);
    out += "\r\n Animals caught n(j)=   ";
    for (int i = 1; i <= days; ++i) out += format("%6d", animals(rng) / 8);
    out += "\r\n\r\n Test of hypothesis of M(o) null versus M(h) alternate\r\n";
    chiSquare();
    out += " Goodness of fit test of M(h) model\r\n";
    chiSquare();
    out += " Test of hypothesis of M(o) null versus M(b) alternate\r\n";
    chiSquare();
    out += "\r\n Model selection criteria.  Model selected has maximum value.\r\n\r\n";
    out += " Model          M(o)   M(h)   M(b)  M(bh)   M(t)  M(th)  M(tb) M(tbh)\r\n";
    out += " Criteria    ";
    for (size_t m = 0; m < models.size(); ++m) out += format("%7.2f", unit(rng));
    out += "\r\n\r\n\r\n Appropriate model probably is M(bh)\r\n";
    out += " Suggested estimator: see the section for model M(bh).\r\n\r\n";

    // `seeLine` must begin with " See " for the block to be counted as a row. `likelihood` tells
    // whether the block prints a profile likelihood interval.
    struct Block {
        const char* title;
        const char* seeLine;
        const char* kind;
        bool likelihood;
    };
    // The loop below picks out entries 1, 4 and 5 by position, so adding or moving an entry means
    // changing those numbers as well.
    static constexpr std::array<Block, 9> blocks = {{
        {"with constant probability of capture.", " See model M(o) of the Monograph for details.",
         " Population", true},
        {"with variable probability of capture by animal.",
         " See model M(h) of the Monograph for details.", " Interpolated population", false},
        {"with variable probability of capture by behavioral response.",
         " See model M(b) of the Monograph for details.", " Population", true},
        {"with variable probability of capture by animal and by behavioral response.",
         " See model M(bh), the generalized removal model, of the Monograph for details.",
         " Population", false},
        {"under model M(bh), estimator of Pollock and Otto.",
         " See Pollock and Otto (1983) for details.", " Population", true},
        {"with variable probability of capture by time.",
         " See model M(t) of the Monograph for details.", " Population", true},
        {"under model M(th), estimator of Chao, Lee and Jeng.",
         " See model M(th) of Chao, Lee and Jeng (1992) for details.", " Bias-corrected population",
         true},
        {"under model M(tb), estimator of Lee and Chao.",
         " See model M(tb) of Lee and Chao (1994) for details.", " Population", true},
        {"under model M(tbh), estimator of Lee and Chao.",
         " See model M(tbh) of Lee and Chao (1994) for details.", " Population", true},
    }};
    // Pollock and Otto's estimator is printed in one run of three.
    const bool pollock = run % 3 == 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        // Skipping this entry leaves a run with eight blocks instead of nine. The page break hangs
        // on the next entry, so it is printed either way.
        if (b == 4 && !pollock) continue;
        if (b == 5) {
            out += "\r\n";
            appendPageHead(out, 2 * run, run);
        }
        const Block& block = blocks[b];
        out += format(" Population estimation %s\r\n%s\r\n\r\n", block.title, block.seeLine);
        counts();
        out += format(" Estimated probability of capture, p-hat =   %.4f\r\n\r\n", unit(rng));
        // Only the M(h) block has the jackknife table. Its five values are drawn separately and
        // have no tie to the estimate printed after it.
        if (b == 1) {
            out += " Jackknife estimates of N by order and their tests:\r\n  Order    ";
            for (int k = 1; k <= 5; ++k) out += format("%8d", k);
            out += "\r\n  N(k)     ";
            for (int k = 1; k <= 5; ++k) out += format("%8d", caught + animals(rng) / 9);
            out += "\r\n\r\n";
        }
        // A model that cannot be fitted to these data prints no estimate, one block in sixteen.
        if (unit(rng) < 1.0 / 16) {
            // The block has already printed its " See " line, so it still counts as a row though
            // it has no estimate of its own.
            out += " No estimate: too few recaptures.\r\n\r\n\r\n";
            continue;
        }
        const int estimate = caught + animals(rng) / 4;
        out += format("%s estimate is %6d with standard error %11.4f\r\n\r\n", block.kind, estimate,
                      unit(rng) * 90.0);
        out += format(" Approximate 95 percent confidence interval %5d to %5d\r\n\r\n",
                      estimate - 30, estimate + 60);
        if (block.likelihood) {
            out += format(" Profile likelihood interval %5d to %5d\r\n\r\n", estimate - 29,
                          estimate + 58);
        }
        out += "\r\n";
    }
}

// Writes at least `bytes` bytes to `file`, made by `appendPiece(text, index)` for index 0, 1, ...
// and written a megabyte at a time, so that a listing of any size needs little memory.
template <typename AppendPiece>
bool writeListing(const std::filesystem::path& file, size_t bytes, AppendPiece appendPiece) {
    // Binary mode keeps the CR LF line ends as they are in the text on every platform.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string block;
    size_t written = 0;
    // Text already written and text still waiting both count towards the size. The loop stops only
    // between pieces, so the file ends with a whole piece and goes past `bytes` by less than one
    // piece; zero bytes give an empty file.
    for (int index = 0; written + block.size() < bytes; ++index) {
        appendPiece(block, index);
        if (block.size() >= (size_t{1} << 20)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            // The size moves from `block` to `written` before the block is cleared, so their sum,
            // which the loop tests, is unchanged.
            written += block.size();
            block.clear();
        }
    }
    // Writes what is left below the megabyte mark.
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    // A stream that failed to open or to write stays failed, so this one test after the flush also
    // covers the earlier steps.
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string realisticListing(size_t bytes, Shape shape) {
    // The fixed seed makes repeated calls return the same listing, so timings from different runs
    // of one build compare like with like.
    std::mt19937 rng(1988);
    std::string out;
    // The extra room is for the last run, which goes past `bytes`. A longer run only makes the
    // string grow.
    out.reserve(bytes + 8192);
    for (int run = 1; out.size() < bytes; ++run) {
        if (shape == Shape::wholeRuns) {
            appendWholeRun(out, rng, run);
        } else {
            appendRun(out, rng, run, shape);
        }
    }
    return out;
}

bool writeRealisticListing(const std::filesystem::path& file, size_t bytes, Shape shape) {
    std::mt19937 rng(1988);
    // The lambda holds the generator by reference, so it carries on from piece to piece. The index
    // starts at 0 and runs are numbered from 1, hence the added 1.
    return writeListing(file, bytes, [&](std::string& block, int index) {
        if (shape == Shape::wholeRuns) {
            appendWholeRun(block, rng, index + 1);
        } else {
            appendRun(block, rng, index + 1, shape);
        }
    });
}

// The labels count up from M(0), so no two lines name the same model. Zero or fewer lines give an
// empty string.
std::string pathologicalListing(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) out += format(" See model M(%d) for details.\r\n", i);
    return out;
}

// The piece index serves as the label. The first lines are 30 bytes long, so a size of 100 gives
// four lines and 120 bytes.
bool writePathologicalListing(const std::filesystem::path& file, size_t bytes) {
    return writeListing(file, bytes, [](std::string& block, int index) {
        block += format(" See model M(%d) for details.\r\n", index);
    });
}

// The text must begin at the start of a line, because a " See " at its very beginning counts as a
// row. A caller that counts a file in parts therefore has to cut it just after a line feed. Empty
// text gives 0.
size_t estimateRows(std::string_view listing) {
    // Every "See " line here starts a line and writes a row, also one whose block prints no
    // estimate: it takes the next estimate line down.
    size_t rows = listing.starts_with(" See ") ? 1 : 0;
    // The line feed in the pattern keeps out a " See " in the middle of a line, and it also
    // matches after CR LF. The first line has no line feed before it, which is why it is tested
    // separately above.
    for (size_t at = listing.find("\n See "); at != std::string_view::npos;
         at = listing.find("\n See ", at + 1)) {
        ++rows;
    }
    return rows;
}

}  // namespace brisel::bench
