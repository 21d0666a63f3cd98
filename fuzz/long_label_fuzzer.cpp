// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz target for lines longer than a line list gives out (4096 characters), which the
// listing target's short inputs cannot reach: a stretch of the input, repeated past that length,
// is set into it where its first bytes say, then the listing is checked as any other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "checks.h"
#include "table/line_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
    // A length around the limit, or up to twice past it.
    const size_t length =
        brisel::table::maxLineLength - 8 + (data[0] & 1 ? data[1] % 17 : size_t{data[1]} * 16);
    const size_t at = input.empty() ? 0 : data[2] * input.size() / 256;
    // The stretch from `at` to the next line break, or the rest of the input.
    size_t end = input.find_first_of("\r\n", at);
    if (end == std::string::npos) end = input.size();
    const std::string stretch = end > at ? input.substr(at, end - at) : std::string("x");
    std::string longPart;
    while (longPart.size() < length) longPart += stretch;
    longPart.resize(length);
    std::string listing = input.substr(0, end) + longPart + input.substr(end);
    // The first byte chooses the check; keep the input's own.
    listing.insert(listing.begin(), static_cast<char>(data[0] >> 1));
    brisel::fuzz::checkListing(
        {reinterpret_cast<const std::uint8_t*>(listing.data()), listing.size()});
    return 0;
}
