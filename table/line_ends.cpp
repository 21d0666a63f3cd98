// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_ends.h"

#include <algorithm>

#include "line_list.h"

namespace brisel::table {

std::string_view cutAtNul(std::string_view bytes) {
    const auto nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

std::string listingFromFileBytes(std::string_view bytes) {
    const std::string_view text = cutAtNul(bytes);
    std::string out;
    // Every lone CR or LF grows by one byte; reserve for the common cases without a second pass.
    out.reserve(text.size() + text.size() / 16 + 2);
    size_t pos = 0;
    while (pos < text.size()) {
        const auto brk = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(),
                                      isLineBreak);
        const auto end = static_cast<size_t>(brk - text.begin());
        out.append(text, pos, end - pos);
        if (end == text.size()) break;
        out.append("\r\n");
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return out;
}

}  // namespace brisel::table
