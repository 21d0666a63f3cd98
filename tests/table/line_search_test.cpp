// SPDX-License-Identifier: GPL-3.0-or-later
// The lines that hold the scan's phrases, found with each width of vector instructions that this
// processor has, against a plain search of every line.
#include "table/line_search.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::table::detail {
namespace {

constexpr std::array<Phrase, LinesHolding::maxPhrases> phrases = {{
    {"Model selection criteria.", 0, 24},
    {"See ", 0, 3},
    {"opulation estimate is", 1, 20},
}};

// Each line's start and the phrases it holds, by a plain search of every position.
std::map<size_t, unsigned> plainSearch(std::string_view text) {
    std::map<size_t, unsigned> lines;
    for (size_t k = 0; k < phrases.size(); ++k) {
        for (size_t at = text.find(phrases[k].text); at != std::string_view::npos;
             at = text.find(phrases[k].text, at + 1)) {
            const size_t lineBreak = text.find_last_of("\r\n", at);
            lines[lineBreak == std::string_view::npos ? 0 : lineBreak + 1] |= 1u << k;
        }
    }
    return lines;
}

const char* nameOf(Vectors vectors) {
    switch (vectors) {
        case Vectors::none:
            return "none";
        case Vectors::sse2:
            return "SSE2";
        case Vectors::avx2:
            return "AVX2";
        case Vectors::avx512:
            return "AVX-512";
    }
    return "?";
}

std::map<size_t, unsigned> holdingSearch(std::string_view text, Vectors vectors) {
    LinesHolding holding(phrases, vectors);
    holding.reset(text);
    std::map<size_t, unsigned> lines;
    for (const LinesHolding::Line* line = holding.firstFrom(0); line != nullptr;
         line = holding.firstFrom(line->start + 1)) {
        lines[line->start] = line->holds;
    }
    return lines;
}

// Text of the phrases, their beginnings and ends, and runs of "S   ", where the two tested
// characters of "See " stand at every fourth position without the phrase: more places to compare
// in full than one round of the vector loops notes.
std::string randomText(std::mt19937& random, size_t size) {
    static constexpr std::array<std::string_view, 14> pieces = {"Model selection criteria.",
                                                                "See ",
                                                                "opulation estimate is",
                                                                "Model selection",
                                                                "criteria.",
                                                                "Se",
                                                                "e ",
                                                                "S   S   S   S   S   S   S   S   ",
                                                                "o",
                                                                " ",
                                                                "\n",
                                                                "\r\n",
                                                                "\r",
                                                                "x"};
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    while (text.size() < size) text += pieces[pick(random)];
    return text;
}

TEST(LinesHolding, EachWidthFindsWhatAPlainSearchFinds) {
    std::vector<Vectors> widths = {Vectors::none};
    for (const Vectors width : {Vectors::sse2, Vectors::avx2, Vectors::avx512}) {
        if (width <= widestVectors()) widths.push_back(width);
    }
    std::mt19937 random(20261215);
    std::vector<std::string> texts = {
        "", "See ", "x\nSee", "Model selection criteria.\r\n\r\nSee  opulation estimate is"};
    for (const size_t size : {100, 4095, 4096, 4097, 9000, 40000}) {
        texts.push_back(randomText(random, size));
    }
    // A phrase across the end of the first search chunk, in one long line.
    for (const size_t at : {4092, 4093, 4094, 4095, 4096}) {
        std::string text(4096 * 2, 'x');
        text.replace(at, 4, "See ");
        texts.push_back(text);
    }
    std::string candidates;
    for (int k = 0; k < 3000; ++k) candidates += "S   ";
    texts.push_back(candidates + "See ");

    for (const std::string& text : texts) {
        const std::map<size_t, unsigned> expected = plainSearch(text);
        for (const Vectors width : widths) {
            SCOPED_TRACE(testing::Message()
                         << "text of " << text.size() << " bytes, vectors " << nameOf(width));
            EXPECT_EQ(holdingSearch(text, width), expected);
        }
    }
}

}  // namespace
}  // namespace brisel::table::detail
