// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_chart.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPolygonF>
#include <stdexcept>
#include <string>

#include "resultsview/chart_drawing.h"
#include "resultsview/pdf_surface.h"

namespace brisel::qt {

namespace chart = brisel::chart;

namespace {

QColor colourOf(chart::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue, colour.alpha);
}

// The length is passed along because a string_view need not end in a zero byte.
QString textOf(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QPointF pointOf(chart::Point point) { return {point.x, point.y}; }

QRectF rectOf(const chart::Rect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

// Measured in pixels, so that the layout measured on screen is what an image or a PDF shows.
QFont qtFontOf(const chart::Font& font) {
    QFont qtFont(QStringLiteral("Liberation Sans"));
    qtFont.setStyleHint(QFont::SansSerif);
    // Qt takes whole pixels only: 11.4 becomes 11 and 11.5 becomes 12. Measuring and drawing both
    // get their font here, so they round alike.
    qtFont.setPixelSize(qRound(font.pixels));
    qtFont.setBold(font.bold);
    // Widths as the font designs them, not rounded to the screen's pixels: the same on screen
    // and in a file.
    qtFont.setHintingPreference(QFont::PreferNoHinting);
    return qtFont;
}

// Pixels per inch of the exports' own unit: what the layout is measured in on a usual screen.
constexpr int exportResolution = 96;
// Scales both the image's pixels and its stated resolution in chartImage, so the printed size
// stays the same when this changes.
constexpr int pngScale = 2;

// Refuses a picture that is too tall before chartImage allocates any pixels for it.
chart::Picture pngPicture(std::span<const chart::Chart> charts) {
    chart::Picture picture = chart::pictureOf(charts);
    if (!picture.fitsPng()) {
        throw std::runtime_error("The chart has too many rows for a PNG picture (at most " +
                                 std::to_string(chart::mostPngRows()) + "); save it as SVG or PDF");
    }
    return picture;
}

}  // namespace

ChartSurface::ChartSurface(QPainter& painter) : m_painter(painter) {
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
}

// Builds each font once per surface and keeps it under its unrounded size and weight. The
// reference returned stays valid while more fonts are added, since a std::map does not move its
// entries.
const QFont& ChartSurface::fontOf(const chart::Font& font) {
    const auto key = std::make_pair(font.pixels, font.bold);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) found = m_fonts.emplace(key, qtFontOf(font)).first;
    return found->second;
}

double ChartSurface::textWidth(std::string_view text, const chart::Font& font) {
    return QFontMetricsF(fontOf(font)).horizontalAdvance(textOf(text));
}

void ChartSurface::line(chart::Point from, chart::Point to, const chart::Stroke& stroke) {
    // Flat caps end a line exactly at its two points; Qt's default square cap would lengthen it by
    // half the stroke's width at each end.
    m_painter.setPen(QPen(colourOf(stroke.colour), stroke.width,
                          stroke.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(pointOf(from), pointOf(to));
}

void ChartSurface::fillRect(const chart::Rect& rect, chart::Colour colour) {
    m_painter.fillRect(rectOf(rect), colourOf(colour));
}

void ChartSurface::fillPolygon(std::span<const chart::Point> corners, chart::Colour colour) {
    QPolygonF polygon;
    for (const chart::Point& corner : corners) polygon << pointOf(corner);
    // Without this the polygon would also get an outline in whatever pen the last line or text
    // left on the painter. The same holds for the ellipse below.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(colourOf(colour));
    m_painter.drawPolygon(polygon);
}

void ChartSurface::fillEllipse(const chart::Rect& box, chart::Colour colour) {
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(colourOf(colour));
    m_painter.drawEllipse(rectOf(box));
}

void ChartSurface::text(chart::Point at, chart::Anchor anchor, std::string_view text,
                        const chart::Font& font, chart::Colour colour) {
    const QString shown = textOf(text);
    const QFont& qtFont = fontOf(font);
    double x = at.x;
    // Turns the anchor into the left edge that drawText expects: for a text 40 wide at x = 100,
    // start draws from 100, middle from 80 and any other anchor from 60. The y given is the text's
    // baseline.
    if (anchor != chart::Anchor::start) {
        const double width = QFontMetricsF(qtFont).horizontalAdvance(shown);
        x -= anchor == chart::Anchor::middle ? width / 2 : width;
    }
    m_painter.setFont(qtFont);
    m_painter.setPen(colourOf(colour));
    m_painter.drawText(QPointF(x, at.y), shown);
}

// Replaces the clip set before instead of narrowing it, so clips do not nest, and one unclip()
// ends clipping altogether.
void ChartSurface::clip(const chart::Rect& rect) { m_painter.setClipRect(rectOf(rect)); }

void ChartSurface::unclip() { m_painter.setClipping(false); }

// Builds the font anew on every call, as there is no surface whose cache could keep it; the width
// equals that of ChartSurface::textWidth.
double chartTextWidth(std::string_view text, const chart::Font& font) {
    return QFontMetricsF(qtFontOf(font)).horizontalAdvance(textOf(text));
}

QSize exportSize(std::span<const chart::Chart> charts) {
    const chart::Picture picture = chart::pictureOf(charts);
    return {picture.width, picture.height};
}

std::optional<ChartFormat> chartFormatOf(const QString& fileName) {
    const QString name = fileName.toLower();
    for (const ChartFormat format : {ChartFormat::png, ChartFormat::svg, ChartFormat::pdf}) {
        // The point is part of the match: "Plot.PNG" gives png and "a.svg.pdf" gives pdf, while a
        // file named just "png" gives no format.
        if (name.endsWith(QLatin1Char('.') + extensionOf(format))) return format;
    }
    return std::nullopt;
}

QString extensionOf(ChartFormat format) {
    switch (format) {
        case ChartFormat::png:
            return QStringLiteral("png");
        case ChartFormat::svg:
            return QStringLiteral("svg");
        case ChartFormat::pdf:
            return QStringLiteral("pdf");
    }
    return {};
}

QImage chartImage(std::span<const chart::Chart> charts) {
    const chart::Picture picture = pngPicture(charts);
    QImage image(QSize(picture.width, picture.height) * pngScale,
                 QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation by being null, not by throwing.
    if (image.isNull()) throw std::bad_alloc();
    // A new QImage holds undefined pixels, so the ground must be laid before anything is drawn.
    image.fill(colourOf(chart::Palette().background));
    {
        // The inner block ends the painter before the image is changed further and returned. The
        // scale lets the drawing code keep to chart pixels: a point at (10, 20) lands on image
        // pixel (20, 40).
        QPainter painter(&image);
        painter.scale(pngScale, pngScale);
        ChartSurface surface(painter);
        chart::drawPicture(surface, charts);
    }
    // Images state their resolution in dots per metre: 2 * 96 / 0.0254 is about 7559.06, rounded
    // to 7559.
    const int dotsPerMetre = qRound(pngScale * exportResolution / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

// A PNG reaches the sink in a single call, after encoding has succeeded, so a failure there leaves
// the sink untouched. With SVG and PDF the sink may already hold some pieces when an error is
// thrown.
void writeChartFile(std::span<const chart::Chart> charts, ChartFormat format,
                    const chart::ByteSink& sink) {
    switch (format) {
        case ChartFormat::png: {
            // Encoded whole first: the encoder is C code that nothing may throw through.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!chartImage(charts).save(&buffer, "PNG"))
                throw std::runtime_error("The chart could not be drawn");
            sink(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
            break;
        }
        case ChartFormat::svg:
            chart::writeChartSvg(charts, sink);
            break;
        case ChartFormat::pdf:
            chart::writeChartPdf(charts, sink);
            break;
    }
}

QByteArray chartFileBytes(std::span<const chart::Chart> charts, ChartFormat format) {
    QByteArray bytes;
    // Appending serves both ways of writing, the one whole PNG and the many pieces of an SVG or
    // PDF.
    writeChartFile(charts, format, [&bytes](std::string_view piece) {
        bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
    });
    return bytes;
}

}  // namespace brisel::qt
