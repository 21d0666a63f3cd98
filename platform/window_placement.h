// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// Where a window opens and at what density its design is laid out, so that the whole window
/// stands inside the work area of its monitor (the screen less the taskbar or panels). Plain
/// arithmetic, the same for every backend: the backend measures, this decides.
namespace brisel::placement {

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

/// What a backend knows before it shows a window. Lengths are pixels of the monitor, except
/// `design`.
struct Request {
    /// The client area in pixels of the 120 ppi design.
    Size design;
    /// The monitor's pixels per inch: 96 at 100 % scaling, 144 at 150 %.
    int density = 96;
    /// What the frame and title bar add to the client area at that density.
    Size frame;
    /// Where the frame's top-left corner would go.
    int left = 0;
    int top = 0;
    /// The monitor's work area.
    Rect workArea;
};

struct Placement {
    /// The density to lay the design out at: the monitor's own where the window fits, else the
    /// largest below it at which the window fits, so that its proportions stay.
    int layoutDensity = 96;
    /// The frame's place and outer size.
    Rect frame;

    bool operator==(const Placement&) const = default;
};

/// A design length at `density` pixels per inch, rounded half away from zero as the backends
/// round: 562 gives 450 at 96 ppi and 675 at 144.
int atDensity(int designPixels, int density);

/// The density and place of a window: as wanted where the window fits there, else moved the
/// least into the work area; laid out smaller only when the work area cannot hold it whole.
/// A work area smaller than the frame alone gives the top-left corner of the work area and the
/// smallest layout, 1 pixel per inch.
Placement place(const Request& request);

}  // namespace brisel::placement
