// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string>

#include "resultsview/chart.h"
#include "resultsview/chart_surface.h"

namespace Gdiplus {
class Graphics;
}

/// The forest plot drawn with GDI+ by the chart's one layout (resultsview/chart_drawing.h), as
/// on Qt, and its PNG and EMF pictures.
namespace brisel::win32 {

/// The chart's surface on a GDI+ graphics: screen, bitmap or metafile, in chart pixels as the
/// graphics' transformation maps them. Every colour is drawn opaque, mixed with the white
/// ground, so that GDI, which a metafile records, shows it as GDI+ does.
class ChartSurface final : public brisel::chart::Surface {
public:
    explicit ChartSurface(Gdiplus::Graphics& graphics);
    ~ChartSurface() override;

    double textWidth(std::string_view text, const brisel::chart::Font& font) override;
    void line(brisel::chart::Point from, brisel::chart::Point to,
              const brisel::chart::Stroke& stroke) override;
    void fillRect(const brisel::chart::Rect& rect, brisel::chart::Colour colour) override;
    void fillPolygon(std::span<const brisel::chart::Point> corners,
                     brisel::chart::Colour colour) override;
    void fillEllipse(const brisel::chart::Rect& box, brisel::chart::Colour colour) override;
    void text(brisel::chart::Point at, brisel::chart::Anchor anchor, std::string_view text,
              const brisel::chart::Font& font, brisel::chart::Colour colour) override;
    void clip(const brisel::chart::Rect& rect) override;
    void unclip() override;

private:
    struct Fonts;
    Gdiplus::Graphics& m_graphics;
    std::unique_ptr<Fonts> m_fonts;
};

/// The width of `text` in the chart's font as GDI+ measures it.
double chartTextWidth(std::string_view text, const brisel::chart::Font& font);

/// Starts GDI+ for the program's life, once; the chart's functions call it themselves.
void startGdiPlus();

/// Draws the picture of `charts` on `dc`, `scale` device pixels to a chart pixel, from (0, 0).
/// `top` is the first chart pixel shown, for a view that scrolls.
void drawChart(HDC dc, std::span<const brisel::chart::Chart> charts, float scale, int top = 0);

/// The picture's size in chart pixels: the width and the height at which it is saved.
SIZE chartSize(std::span<const brisel::chart::Chart> charts);

/// The bytes of a PNG picture of `charts` at twice their size, 192 pixels per inch. Throws
/// std::runtime_error with a message for the user when the picture is too tall for one.
std::string chartPngBytes(std::span<const brisel::chart::Chart> charts);

/// An enhanced metafile of `charts` at their size, for the clipboard or a file; the caller
/// deletes it. Throws std::runtime_error when the system cannot make it.
HENHMETAFILE chartMetafile(std::span<const brisel::chart::Chart> charts);

/// The bytes of an EMF file of `charts`.
std::string chartEmfBytes(std::span<const brisel::chart::Chart> charts);

/// A bitmap of `charts` at twice their size, for the clipboard; the caller deletes it.
HBITMAP chartBitmap(std::span<const brisel::chart::Chart> charts);

}  // namespace brisel::win32
