// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "chart.h"
#include "chart_surface.h"

/// The chart as an SVG drawing, in plain C++: for brisel-chart, the results windows and the
/// browser page alike.
namespace brisel::chart {

/// Where bytes go as they are made, in pieces of a few dozen KiB; what it throws ends the drawing.
using ByteSink = std::function<void(std::string_view bytes)>;

/// The advance of `text` (UTF-8) in Liberation Sans, whose widths Arial and Helvetica share: the
/// widths that an SVG viewer's sans-serif font takes, without asking any font. A character
/// beyond Latin-1 counts as wide as an average letter, one of East Asia as a square.
double sansTextWidth(std::string_view text, const Font& font);

/// A surface that writes an SVG drawing `width` × `height` pixels to a sink as it is drawn on;
/// only the last few KiB wait in memory. `finish` ends the drawing; a surface destroyed
/// unfinished leaves it unended.
class SvgSurface final : public Surface {
public:
    SvgSurface(ByteSink sink, double width, double height, std::string_view title);

    double textWidth(std::string_view text, const Font& font) override;
    void line(Point from, Point to, const Stroke& stroke) override;
    void fillRect(const Rect& rect, Colour colour) override;
    void fillPolygon(std::span<const Point> corners, Colour colour) override;
    void fillEllipse(const Rect& box, Colour colour) override;
    void text(Point at, Anchor anchor, std::string_view text, const Font& font,
              Colour colour) override;
    void clip(const Rect& rect) override;
    void unclip() override;

    /// Closes the drawing and passes the rest of it on.
    void finish();

private:
    void number(double value);
    void fill(Colour colour);
    void flushIfFull();

    ByteSink m_sink;
    std::string m_buffer;
    int m_clips = 0;
    bool m_clipped = false;
};

/// Writes the picture of `charts` (see pictureOf) as a whole SVG file to `sink`.
void writeChartSvg(std::span<const Chart> charts, const ByteSink& sink);

/// Writes the chart of a table, its rows' models and M(t+1) as the scan of `listingText` finds
/// them, as a whole SVG file to `sink`: what brisel-chart writes for that listing.
void writeChartSvg(std::string_view tableText, std::string_view listingText, const ByteSink& sink);

}  // namespace brisel::chart
