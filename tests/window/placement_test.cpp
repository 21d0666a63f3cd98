// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window opens and at what density it is laid out, on the screens and scalings of the
// laptops it runs on: the design's client area of 973 x 734 design pixels, its place 253, 231.
#include <gtest/gtest.h>

#include "platform/window_placement.h"

namespace {

using brisel::placement::Placement;
using brisel::placement::Rect;
using brisel::placement::Request;
using brisel::placement::Size;

// Runs brisel::placement::place over a table of screens and checks the layout density and window
// rectangle it returns. The first test compares each result with the table. The second checks the
// rule behind those numbers: the window lies inside the work area, and one step more of density
// would not fit. The third tests atDensity alone, the rounding that the second test relies on for
// its own arithmetic.
constexpr Size design{973, 734};

// The place in a request is already scaled from the design's 120 per inch: at 96, 253 becomes 202
// and 231 becomes 185. The expected rectangle includes the frame: 973 at 96 gives 778, plus 16
// makes 794.
struct Case {
    const char* name;
    Request request;
    Placement expected;
};

// The frames are those Windows draws around the form (Wine's at 96 and 144 dpi, Windows 11's at
// 120 and 192), the work areas those a 40 to 48 pixel taskbar leaves.
const Case cases[] = {
    {"100 % on 1920 x 1080: where the design puts it",
     {design, 96, {16, 39}, 202, 185, {0, 0, 1920, 1040}},
     {96, {202, 185, 794, 626}}},
    {"100 % on 1366 x 768: moved up off the taskbar",
     {design, 96, {16, 39}, 202, 185, {0, 0, 1366, 728}},
     {96, {202, 102, 794, 626}}},
    {"125 % on 1366 x 768: laid out at the largest density that fits",
     {design, 120, {20, 48}, 253, 231, {0, 0, 1366, 728}},
     {111, {253, 1, 920, 727}}},
    {"150 % on 1920 x 1080: the whole window, its bottom above the taskbar",
     {design, 144, {10, 38}, 304, 277, {0, 0, 1920, 1040}},
     {144, {304, 121, 1178, 919}}},
    {"150 % on 1366 x 768: smaller, moved up",
     {design, 144, {10, 38}, 304, 277, {0, 0, 1366, 728}},
     {112, {304, 5, 918, 723}}},
    {"200 % on 1920 x 1080: smaller, at the top",
     {design, 192, {10, 38}, 405, 370, {0, 0, 1920, 1040}},
     {163, {405, 5, 1332, 1035}}},
    {"a taskbar on the left: kept right of it",
     {design, 96, {16, 39}, 20, 185, {62, 0, 1858, 1080}},
     {96, {62, 185, 794, 626}}},
    {"a second monitor on the right: inside its work area",
     {design, 96, {16, 39}, 1920 + 1300, 185, {1920, 0, 1366, 728}},
     {96, {1920 + 1366 - 794, 102, 794, 626}}},
    {"a monitor above the primary one, at negative coordinates",
     {design, 96, {16, 39}, 202, -700, {0, -768, 1366, 768}},
     {96, {202, -700, 794, 626}}},
    {"a work area smaller than the frame alone: its corner, the smallest layout",
     {design, 96, {16, 39}, 202, 185, {5, 7, 8, 20}},
     {1, {5, 7, 16 + 8, 39 + 6}}},
};

TEST(WindowPlacement, EveryScalingAndScreenGivesTheWholeWindowInsideTheWorkArea) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement placement = brisel::placement::place(c.request);
        EXPECT_EQ(placement.layoutDensity, c.expected.layoutDensity);
        // EXPECT_TRUE reports only that the comparison was false, so the four numbers are streamed
        // into the message.
        EXPECT_TRUE(placement.frame == c.expected.frame)
            << placement.frame.left << ", " << placement.frame.top << ", " << placement.frame.width
            << " x " << placement.frame.height;
    }
}

TEST(WindowPlacement, TheLayoutDensityIsTheLargestThatFits) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement placement = brisel::placement::place(c.request);
        const Rect& area = c.request.workArea;
        // Density 1 is the floor, given even when the frame alone exceeds the work area, so the
        // bounds below do not apply to it.
        if (placement.layoutDensity == 1) continue;
        EXPECT_GE(placement.frame.left, area.left);
        EXPECT_GE(placement.frame.top, area.top);
        EXPECT_LE(placement.frame.right(), area.right());
        EXPECT_LE(placement.frame.bottom(), area.bottom());
        // At the requested density the layout was not reduced, so there is no larger one to rule
        // out.
        if (placement.layoutDensity == c.request.density) continue;
        // One pixel per inch more and it would not fit.
        const int larger = placement.layoutDensity + 1;
        const int width =
            brisel::placement::atDensity(c.request.design.width, larger) + c.request.frame.width;
        const int height =
            brisel::placement::atDensity(c.request.design.height, larger) + c.request.frame.height;
        // One side too long is enough. For the 125 % case, 112 gives a width of 908 + 20 = 928,
        // which fits in 1366, but a height of 685 + 48 = 733, over 728.
        EXPECT_TRUE(width > area.width || height > area.height);
    }
}

TEST(WindowPlacement, DesignLengthsRoundHalfAwayFromZero) {
    struct Length {
        int design;
        int density;
        int pixels;
    };
    // The pixels are design * density / 120. 3 at 100 is exactly 2.5 and gives 3, and -3 gives -3,
    // which tells rounding away from zero from rounding up.
    const Length lengths[] = {{562, 96, 450}, {7, 96, 6},      {562, 144, 674}, {3, 100, 3},
                              {-3, 100, -3},  {973, 120, 973}, {0, 192, 0}};
    for (const Length& length : lengths) {
        SCOPED_TRACE(std::to_string(length.design) + " at " + std::to_string(length.density));
        EXPECT_EQ(brisel::placement::atDensity(length.design, length.density), length.pixels);
    }
}

}  // namespace
