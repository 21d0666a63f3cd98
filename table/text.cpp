// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <algorithm>

namespace brisel::table {

int length(std::string_view text) { return static_cast<int>(text.size()); }

int find(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    const auto at = text.find(pattern);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

Text substring(std::string_view text, int p, int n) {
    if (p < 1 || p > length(text) || n <= 0) return {};
    return Text(text.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n)));
}

void deleteAt(Text& text, int p, int n) {
    if (p < 1 || p > length(text) || n <= 0) return;
    text.erase(static_cast<size_t>(p - 1), static_cast<size_t>(n));
}

void insertAt(Text& text, std::string_view piece, int p) {
    const int at = std::clamp(p, 1, length(text) + 1);
    text.insert(static_cast<size_t>(at - 1), piece);
}

Text trimLeft(std::string_view text) {
    const auto first = std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 32; });
    return Text(first, text.end());
}

}  // namespace brisel::table
