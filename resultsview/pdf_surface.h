// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart.h"
#include "chart_surface.h"
#include "svg_surface.h"

/// The chart as a PDF page, in plain C++ with zlib: for brisel-chart and the results window.
namespace brisel::chart {

/// A surface that writes a one-page PDF document `width` × `height` pixels (at 96 per inch) to a
/// sink as it is drawn on, its drawing compressed as it comes; only the last few KiB wait in
/// memory. Texts are set in Helvetica, which every PDF reader has and whose widths Liberation
/// Sans shares, in the Windows-1252 characters that the tables hold; a character beyond them
/// shows as "?". `finish` ends the document; a surface destroyed unfinished leaves it unended.
class PdfSurface final : public Surface {
public:
    PdfSurface(ByteSink sink, double width, double height, std::string_view title);
    ~PdfSurface() override;
    PdfSurface(const PdfSurface&) = delete;
    PdfSurface& operator=(const PdfSurface&) = delete;

    double textWidth(std::string_view text, const Font& font) override;
    void line(Point from, Point to, const Stroke& stroke) override;
    void fillRect(const Rect& rect, Colour colour) override;
    void fillPolygon(std::span<const Point> corners, Colour colour) override;
    void fillEllipse(const Rect& box, Colour colour) override;
    void text(Point at, Anchor anchor, std::string_view text, const Font& font,
              Colour colour) override;
    void clip(const Rect& rect) override;
    void unclip() override;

    /// Ends the drawing and writes the rest of the document.
    void finish();

private:
    struct Compressor;
    void write(std::string_view bytes);
    void startObject(int number);
    void number(double value);
    void colour(Colour colour, bool stroking);
    void flushIfFull(bool last = false);

    ByteSink m_sink;
    std::uint64_t m_written = 0;
    std::vector<std::uint64_t> m_offsets;
    std::unique_ptr<Compressor> m_compressor;
    std::string m_content;
    std::uint64_t m_contentLength = 0;
    double m_width;
    double m_height;
    std::string m_title;
    bool m_clipped = false;
    // The stroke set last, so that runs of lines alike set it once.
    std::string m_stroke;
};

/// Writes the picture of `charts` (see pictureOf) as a whole PDF file to `sink`.
void writeChartPdf(std::span<const Chart> charts, const ByteSink& sink);

}  // namespace brisel::chart
