// SPDX-License-Identifier: GPL-3.0-or-later
// What the writers' tests share: a file's bytes, and a table text of the header row and rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brisel::results {

inline const std::string header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string tableOf(const std::vector<std::string>& rows) {
    std::string text = header + "\r\n";
    for (const std::string& row : rows) text += row + "\r\n";
    return text;
}

}  // namespace brisel::results
