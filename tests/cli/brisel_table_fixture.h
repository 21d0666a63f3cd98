// SPDX-License-Identifier: GPL-3.0-or-later
// What brisel-table's end-to-end tests share: the example and the test data, the table's header
// row, and texts cut or given other line ends.
#pragma once

#include <string>
#include <vector>

#include "runner.h"

namespace brisel::cli::test {

inline const fs::path examples = BRISEL_EXAMPLES;
inline const fs::path testData = BRISEL_TEST_DATA;
inline const fs::path exampleListing = examples / "chipmunks.txt";
inline const std::string exampleTable = readBytes(examples / "chipmunks.brs");

inline const std::string header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

// The first `count` lines of a text whose lines end in CR LF.
inline std::string firstLines(const std::string& text, int count) {
    std::string::size_type end = 0;
    for (int line = 0; line < count; ++line) end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

// The text with its CR LF line ends replaced by `ends` in turn, line by line.
inline std::string withLineEnds(const std::string& crlfText, const std::vector<std::string>& ends) {
    std::string text;
    std::size_t line = 0;
    for (std::size_t pos = 0; pos < crlfText.size();) {
        const auto end = crlfText.find("\r\n", pos);
        if (end == std::string::npos) return text + crlfText.substr(pos);
        text += crlfText.substr(pos, end - pos) + ends[line++ % ends.size()];
        pos = end + 2;
    }
    return text;
}

}  // namespace brisel::cli::test
