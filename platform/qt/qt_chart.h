// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "resultsview/chart.h"
#include "resultsview/chart_surface.h"
#include "resultsview/svg_surface.h"

/// The chart on Qt: a surface over a QPainter, and the chart's files (PNG drawn by Qt, SVG and
/// PDF by the plain C++ surfaces) and clipboard image.
namespace brisel::qt {

/// The chart's surface on a QPainter: screen, image or PDF, in chart pixels as the painter's
/// transformation maps them. Texts are measured with Qt's own font metrics.
class ChartSurface final : public brisel::chart::Surface {
public:
    explicit ChartSurface(QPainter& painter);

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
    const QFont& fontOf(const brisel::chart::Font& font);

    QPainter& m_painter;
    std::map<std::pair<double, bool>, QFont> m_fonts;
};

/// The width of `text` in the chart's font as Qt measures it, without a painter.
double chartTextWidth(std::string_view text, const brisel::chart::Font& font);

/// The size, in pixels at 96 per inch, at which `charts` are saved.
QSize exportSize(std::span<const brisel::chart::Chart> charts);

/// The file formats that a chart is saved in.
enum class ChartFormat { png, svg, pdf };

/// The format that a file name's extension names (".png", ".svg", ".pdf", in any case), or none.
std::optional<ChartFormat> chartFormatOf(const QString& fileName);

/// The extension of a format, without its point: "png".
QString extensionOf(ChartFormat format);

/// Writes a chart file of `charts` to `sink`: PNG at twice the export size (for print, marked
/// 192 pixels per inch), SVG and PDF as vector drawings at it, of any number of rows, SVG and
/// PDF passed on in pieces as they are drawn. Throws std::runtime_error with a message for the
/// user when the picture cannot be made (a PNG of more rows than one holds, see
/// brisel::chart::Picture::fitsPng), and what `sink` throws.
void writeChartFile(std::span<const brisel::chart::Chart> charts, ChartFormat format,
                    const brisel::chart::ByteSink& sink);

/// The bytes of a chart file, as writeChartFile writes them.
QByteArray chartFileBytes(std::span<const brisel::chart::Chart> charts, ChartFormat format);

/// The charts as an image at twice the export size, marked 192 pixels per inch, for the
/// clipboard. Throws as `writeChartFile` does for a PNG.
QImage chartImage(std::span<const brisel::chart::Chart> charts);

}  // namespace brisel::qt
