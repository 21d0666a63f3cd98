// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

#include "chart.h"

/// What a chart is drawn on: a few primitives and the width of a text, as each toolkit (or an SVG
/// file) provides them. The chart's drawing (chart_drawing.h) decides every place and size; a
/// surface only draws what it is told, in chart pixels, y growing downwards.
namespace brisel::chart {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

/// The chart's one typeface (Liberation Sans, or Arial where it is missing) at a size in pixels.
struct Font {
    double pixels = Layout::labelFont;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

/// Where a text stands against the point it is drawn at: its start, its middle or its end there,
/// its baseline on the point's y.
enum class Anchor { start, middle, end };

/// A line's stroke: its colour, its width in pixels, dashed or not. Lines end flat at their ends.
struct Stroke {
    Colour colour;
    double width = 1;
    bool dashed = false;
    bool operator==(const Stroke&) const = default;
};

class Surface {
public:
    virtual ~Surface() = default;

    /// The advance of `text` (UTF-8) in `font`, in pixels.
    virtual double textWidth(std::string_view text, const Font& font) = 0;

    virtual void line(Point from, Point to, const Stroke& stroke) = 0;
    virtual void fillRect(const Rect& rect, Colour colour) = 0;
    /// A closed shape through `corners`, filled.
    virtual void fillPolygon(std::span<const Point> corners, Colour colour) = 0;
    /// The ellipse inside `box`, filled: a dot.
    virtual void fillEllipse(const Rect& box, Colour colour) = 0;
    /// `text` (UTF-8) on one line, placed at `at` as `anchor` says.
    virtual void text(Point at, Anchor anchor, std::string_view text, const Font& font,
                      Colour colour) = 0;
    /// From now on only what falls inside `rect` is drawn; `unclip` draws everywhere again.
    virtual void clip(const Rect& rect) = 0;
    virtual void unclip() = 0;
};

}  // namespace brisel::chart
