// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_ends.h"

#include <cstdint>
#include <cstring>

namespace brisel::table {

std::string_view cutAtNul(std::string_view bytes) {
    const auto nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

std::string listingFromFileBytes(std::string_view bytes) {
    std::string out;
    // Every lone CR or LF grows by one byte; reserve for the common cases without a second pass.
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    UniformLineEnds().add(bytes, out);
    return out;
}

namespace {

// Position of the first CR, LF or NUL at or after `from`, or `size`. Eight bytes are tested at a
// time, as most bytes of a listing are none of these.
size_t specialAtOrAfter(const char* data, size_t from, size_t size) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    size_t at = from;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        const std::uint64_t lf = word ^ (ones * '\n');
        const std::uint64_t cr = word ^ (ones * '\r');
        // Nonzero exactly when one of the eight bytes is LF, CR or NUL.
        if ((((lf - ones) & ~lf) | ((cr - ones) & ~cr) | ((word - ones) & ~word)) & highs) break;
    }
    while (at < size && data[at] != '\n' && data[at] != '\r' && data[at] != '\0') ++at;
    return at;
}

}  // namespace

void UniformLineEnds::add(std::string_view block, std::string& out) {
    if (m_ended) return;
    const char* const data = block.data();
    const size_t size = block.size();
    size_t at = 0;
    // An LF right after a CR that ended the block before belongs to its line break.
    if (m_afterCr && size > 0 && data[0] == '\n') at = 1;
    if (size > 0) m_afterCr = false;
    while (at < size) {
        const size_t special = specialAtOrAfter(data, at, size);
        out.append(data + at, special - at);
        if (special == size) break;
        if (data[special] == '\0') {
            m_ended = true;
            break;
        }
        out.append("\r\n");
        at = special + 1;
        if (data[special] == '\r') {
            if (at == size) {
                m_afterCr = true;
            } else if (data[at] == '\n') {
                ++at;
            }
        }
    }
}

}  // namespace brisel::table
