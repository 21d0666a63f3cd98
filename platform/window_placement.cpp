// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_placement.h"

#include <algorithm>
#include <cstdint>

namespace brisel::placement {

namespace {

constexpr int designDensity = 120;

Size outerSize(const Request& request, int density) {
    return {atDensity(request.design.width, density) + request.frame.width,
            atDensity(request.design.height, density) + request.frame.height};
}

bool fits(Size outer, const Rect& area) {
    return outer.width <= area.width && outer.height <= area.height;
}

// The start of a span of `length` that begins as near `wanted` as the range allows.
int within(int wanted, int length, int rangeStart, int rangeLength) {
    if (length >= rangeLength) return rangeStart;
    return std::clamp(wanted, rangeStart, rangeStart + rangeLength - length);
}

}  // namespace

int atDensity(int designPixels, int density) {
    const std::int64_t product = std::int64_t{designPixels} * density;
    const std::int64_t half = designDensity / 2;
    return static_cast<int>(product >= 0 ? (product + half) / designDensity
                                         : -((-product + half) / designDensity));
}

Placement place(const Request& request) {
    int density = std::max(request.density, 1);
    // Outer sizes grow with the density, so the first one from the top that fits is the largest.
    while (density > 1 && !fits(outerSize(request, density), request.workArea)) --density;
    const Size outer = outerSize(request, density);
    const Rect& area = request.workArea;
    return {density,
            {within(request.left, outer.width, area.left, area.width),
             within(request.top, outer.height, area.top, area.height), outer.width, outer.height}};
}

}  // namespace brisel::placement
