// SPDX-License-Identifier: GPL-3.0-or-later
#include "forest_plot.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace brisel::resultsview {

namespace {

// Turns the chart description into QCustomPlot objects and renders them as an image or as the
// bytes of a PNG, SVG or PDF. drawForestPlot empties the plot, then stacks title, headings, panels
// and legend in one column of a grid. While the panels are drawn, a shared map collects the first
// plottable of each mark, and the legend, built last, takes its icons from there. The exports draw
// into a plot of their own and replay it through a painter, at a size taken from the same picture
// that laid it out.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

QColor colourOf(chart::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue, colour.alpha);
}

QString textOf(const std::string& utf8) { return QString::fromStdString(utf8); }

// Measured in pixels, so that the layout measured on screen is what an SVG or PDF shows.
QFont chartFont(int pixels, bool bold = false) {
    // The style hint matters where this family is missing: Qt then looks for another one without
    // serifs.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The plottable that shows each mark first, for the legend's icon.
using LegendPlottables = std::map<chart::Mark, QCPAbstractPlottable*>;

// The intervals of one kind as error bars want them: a centre and the distances to either side,
// each side ending in a cap (a whisker), NaN for a side not drawn. A bar capped at both ends
// hangs from its lower end; one capped at one end only hangs from the other; one capped at
// neither end is drawn by bars without whiskers.
struct Intervals {
    // Parallel vectors: the values at one index describe one bar. drawIntervals gives two of them
    // to a graph and two to the error bars, which find each other by that index.
    struct Set {
        QVector<double> keys, centres, below, above;
        void add(double key, double centre, double minus, double plus) {
            keys << key;
            centres << centre;
            below << minus;
            above << plus;
        }
    };
    // Bars with a cap at one end or at both.
    Set capped;
    // Bars without caps. The whisker width belongs to a whole QCPErrorBars object, not to a single
    // bar, so these need a set of their own.
    Set open;

    // For a bar from 20 to 50, caps at both ends give centre 20 with 0 below and 30 above. A cap
    // at 20 alone gives centre 50 with 30 below; a cap at 50 alone gives centre 20 with 30 above.
    // A row without a bar adds nothing, so the indices here are not row numbers; the key tells the
    // row.
    void add(double key, const std::optional<chart::Bar>& bar) {
        if (!bar) return;
        const double length = bar->to - bar->from;
        if (bar->capAtFrom && bar->capAtTo) {
            // Zero is not the same as missing: a distance of 0 still draws its whisker, right at
            // the centre, and that is the cap of the lower end.
            capped.add(key, bar->from, 0, length);
        } else if (bar->capAtFrom) {
            capped.add(key, bar->to, length, missing);
        } else if (bar->capAtTo) {
            capped.add(key, bar->from, missing, length);
        } else {
            open.add(key, bar->from, missing, length);
        }
    }
};

// The names axis is the key axis, so errors in value run horizontally. Both new objects belong to
// the plot of these axes, which deletes them when its plottables are cleared. An empty set gives
// null, which remember skips.
QCPErrorBars* drawIntervals(QCPAxis* names, QCPAxis* sizes, const Intervals::Set& intervals,
                            const QPen& pen, double whisker) {
    if (intervals.keys.isEmpty()) return nullptr;
    // The bars hang on an invisible graph of their centres.
    auto* centres = new QCPGraph(names, sizes);
    centres->setLineStyle(QCPGraph::lsNone);
    centres->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    centres->setPen(Qt::NoPen);
    // The last argument promises keys in ascending order, which holds because drawPanel adds rows
    // from first to last. The error bars below are matched to these points by index.
    centres->setData(intervals.keys, intervals.centres, true);
    auto* bars = new QCPErrorBars(names, sizes);
    bars->setDataPlottable(centres);
    bars->setErrorType(QCPErrorBars::etValueError);
    bars->setData(intervals.below, intervals.above);
    bars->setPen(pen);
    bars->setWhiskerWidth(whisker);
    // A gap would cut the bar short at its centre, which here is an end of the interval.
    bars->setSymbolGap(0);
    return bars;
}

// A scatter style holds for a whole graph, so ordinary and appropriate estimates come here in
// separate calls. Without points no graph is made and the result is null.
QCPGraph* drawPoints(QCPAxis* names, QCPAxis* sizes, const QVector<double>& keys,
                     const QVector<double>& values, const QCPScatterStyle& style) {
    if (keys.isEmpty()) return nullptr;
    auto* points = new QCPGraph(names, sizes);
    points->setLineStyle(QCPGraph::lsNone);
    points->setScatterStyle(style);
    points->setData(keys, values, true);
    return points;
}

// The axes turn plot coordinates into pixels, and the axis rect is what ratios refer to. Both must
// be this panel's own, as several panels share the plot.
void placeOn(QCPItemPosition* position, QCPAxisRect* rect) {
    position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    position->setAxisRect(rect);
}

// try_emplace keeps the first plottable of a mark. A mark absent from the first panel is thus
// represented by the next panel that draws it.
void remember(LegendPlottables& legend, chart::Mark mark, QCPAbstractPlottable* plottable) {
    if (plottable) legend.try_emplace(mark, plottable);
}

// The note of a panel with nothing to draw, in the middle of a plot without ticks.
void drawNote(QCustomPlot& plot, QCPAxisRect* rect, const chart::Chart& chart) {
    const chart::Palette palette;
    for (QCPAxis* axis : {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atBottom)}) {
        // The note is placed by ratio, so this range moves nothing; it just gives the empty axes
        // definite bounds.
        axis->setRange(0, 1);
        axis->setTicks(false);
        axis->setTickLabels(false);
        axis->grid()->setVisible(false);
    }
    rect->axis(QCPAxis::atBottom)->setLabel(textOf(chart.axis.title));
    rect->axis(QCPAxis::atBottom)->setLabelFont(chartFont(chart::Layout::labelFont));
    rect->axis(QCPAxis::atBottom)->setLabelColor(colourOf(palette.text));
    auto* note = new QCPItemText(&plot);
    note->setObjectName(QStringLiteral("note"));
    note->setClipToAxisRect(false);
    // The type is set before the coordinates, which are read in the type then in force: 0.5, 0.5
    // is the middle of the panel at any size.
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setAxisRect(rect);
    note->position->setCoords(0.5, 0.5);
    note->setPositionAlignment(Qt::AlignCenter);
    note->setFont(chartFont(chart::Layout::labelFont));
    note->setColor(colourOf(palette.text));
    note->setText(textOf(chart.note));
}

// Row numbers serve as keys on the left axis, values run along the bottom one. A panel with a note
// stops early and adds nothing to the legend.
void drawPanel(QCustomPlot& plot, QCPAxisRect* rect, const chart::Chart& chart,
               LegendPlottables& legend) {
    using chart::Layout;
    const chart::Palette palette;
    if (!chart.note.empty()) {
        drawNote(plot, rect, chart);
        return;
    }
    QCPAxis* names = rect->axis(QCPAxis::atLeft);
    QCPAxis* sizes = rect->axis(QCPAxis::atBottom);
    const int count = static_cast<int>(chart.rows.size());

    // One line per row, the first on top.
    auto rowTicker = QSharedPointer<QCPAxisTickerText>::create();
    for (int row = 0; row < count; ++row) {
        rowTicker->addTick(row, textOf(chart.rows[static_cast<std::size_t>(row)].label));
    }
    names->setTicker(rowTicker);
    // Three rows give -0.6 to 2.6. Rows are one unit high and centred on their number, which
    // leaves a margin of 0.1 beyond the bands of the first and last row.
    names->setRange(-0.6, count - 0.4);
    names->setRangeReversed(true);
    names->setTickLength(0, 0);
    names->setSubTicks(false);
    names->setTickLabelFont(chartFont(Layout::labelFont));
    names->setTickLabelColor(colourOf(palette.text));
    names->setTickLabelPadding(8);
    names->grid()->setVisible(false);

    // The value axis where the description put it, with its ticks.
    auto valueTicker = QSharedPointer<QCPAxisTickerText>::create();
    for (const chart::Tick& tick : chart.axis.ticks)
        valueTicker->addTick(tick.value, textOf(tick.label));
    valueTicker->setSubTickCount(0);
    sizes->setTicker(valueTicker);
    sizes->setRange(chart.axis.low, chart.axis.high);
    sizes->setLabel(textOf(chart.axis.title));
    sizes->setLabelFont(chartFont(Layout::labelFont));
    sizes->setLabelColor(colourOf(palette.text));
    sizes->setTickLabelFont(chartFont(Layout::tickFont));
    sizes->setTickLabelColor(colourOf(palette.text));
    sizes->grid()->setPen(QPen(colourOf(palette.grid), 1));

    Intervals confidence, likelihood;
    QVector<double> estimateKeys, estimates, appropriateKeys, appropriateEstimates;
    for (int key = 0; key < count; ++key) {
        const chart::Row& row = chart.rows[static_cast<std::size_t>(key)];
        confidence.add(key, row.confidenceBar);
        // The axis is reversed, so a positive offset puts this bar below the confidence bar of the
        // same row.
        likelihood.add(key + Layout::likelihoodOffset, row.likelihoodBar);
        // A row without a point keeps its line and label. The others are split by look, and the
        // keys stay ascending in both lists.
        if (row.point) {
            (row.appropriate ? appropriateKeys : estimateKeys) << key;
            (row.appropriate ? appropriateEstimates : estimates) << *row.point;
        }
        if (row.appropriate) {
            // A band across the whole line, its label included.
            auto* band = new QCPItemRect(&plot);
            // Unclipped, the band can reach past the axis rect and lie behind the row's label as
            // well.
            band->setClipToAxisRect(false);
            band->setLayer(QStringLiteral("background"));
            for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
                placeOn(corner, rect);
                // Across, the corners are fractions of the whole picture's width, from 0 to 1.
                // Down, they are row numbers, so row 2 is shaded from 1.5 to 2.5. Both types must
                // be set before the coordinates.
                corner->setTypeX(QCPItemPosition::ptViewportRatio);
                corner->setTypeY(QCPItemPosition::ptPlotCoords);
            }
            band->topLeft->setCoords(0, key - 0.5);
            band->bottomRight->setCoords(1, key + 0.5);
            band->setPen(Qt::NoPen);
            band->setBrush(colourOf(palette.band));
        }
    }

    // Flat ends make the stroke stop exactly at the interval's limits; square or round ones would
    // add half the pen's width, 2 pixels, on either side.
    const QPen confidencePen(colourOf(palette.confidence), 4, Qt::SolidLine, Qt::FlatCap);
    const QPen likelihoodPen(colourOf(palette.likelihood), 1.6, Qt::SolidLine, Qt::FlatCap);
    // Plottables on one layer are painted in the order they are made, so likelihood bars come over
    // confidence bars and the points over both. Capped bars are offered first and so give the
    // legend's icon when there are any.
    remember(
        legend, chart::Mark::confidence,
        drawIntervals(names, sizes, confidence.capped, confidencePen, Layout::confidenceCapPixels));
    remember(legend, chart::Mark::confidence,
             drawIntervals(names, sizes, confidence.open, confidencePen, 0));
    remember(
        legend, chart::Mark::likelihood,
        drawIntervals(names, sizes, likelihood.capped, likelihoodPen, Layout::likelihoodCapPixels));
    remember(legend, chart::Mark::likelihood,
             drawIntervals(names, sizes, likelihood.open, likelihoodPen, 0));
    const QPen outline(colourOf(palette.estimate), 1.5);
    remember(legend, chart::Mark::estimate,
             drawPoints(names, sizes, estimateKeys, estimates,
                        QCPScatterStyle(QCPScatterStyle::ssCircle, outline,
                                        QBrush(colourOf(palette.estimate)), 9)));
    remember(legend, chart::Mark::appropriateEstimate,
             drawPoints(names, sizes, appropriateKeys, appropriateEstimates,
                        QCPScatterStyle(QCPScatterStyle::ssDiamond, outline,
                                        QBrush(colourOf(palette.appropriate)), 15)));

    if (chart.animalsCaptured) {
        const double captured = *chart.animalsCaptured;
        const QPen dashed(colourOf(palette.animalsCaptured), 1.5, Qt::DashLine);
        auto* line = new QCPItemStraightLine(&plot);
        // The line has no ends, so it is clipped to its own panel; otherwise it would cross the
        // others.
        line->setClipAxisRect(rect);
        placeOn(line->point1, rect);
        placeOn(line->point2, rect);
        // Two points with the same value and different heights make the line vertical. The heights
        // 0 and 1 serve only to tell them apart.
        line->point1->setCoords(captured, 0);
        line->point2->setCoords(captured, 1);
        line->setPen(dashed);
        auto* label = new QCPItemText(&plot);
        label->setClipToAxisRect(false);
        placeOn(label->position, rect);
        // The label follows the value across, while its height is a ratio: 0 is the top edge of
        // the panel. Aligned by its bottom, it stands above the plot area, which is why it is not
        // clipped.
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setCoords(captured, 0);
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setPadding(QMargins(2, 0, 2, 3));
        label->setFont(chartFont(Layout::tickFont));
        label->setColor(colourOf(palette.animalsCaptured));
        label->setText(textOf(chart.animalsCapturedLabel));
        // Automatic margins make room for axes but not for items, so the label's height is
        // reserved by hand.
        rect->setMinimumMargins(QMargins(0, Layout::animalsCapturedLabelPixels, 0, 0));
        if (!legend.contains(chart::Mark::animalsCaptured)) {
            // The line is an item, which a legend cannot show: a graph without points stands in.
            auto* standIn = new QCPGraph(names, sizes);
            standIn->setPen(dashed);
            legend.emplace(chart::Mark::animalsCaptured, standIn);
        }
    }
}

}  // namespace

// Each element added takes the next grid row and appends one stretch factor, so row and stretch
// must advance together. Nothing is repainted here: the exports render afterwards with toPainter.
void drawForestPlot(QCustomPlot& plot, std::span<const chart::Chart> charts) {
    using chart::Layout;
    const chart::Palette palette;
    const chart::Picture picture = chart::pictureOf(charts);
    // Items and plottables go before the layout, because they refer to axes that are deleted with
    // it.
    plot.clearItems();
    plot.clearPlottables();
    plot.plotLayout()->clear();
    // Automatic entries would list each plottable, the invisible centres included; the legend
    // below wants one per mark.
    plot.setAutoAddPlottableToLegend(false);
    plot.setBackground(colourOf(palette.background));

    QCPLayoutGrid* layout = plot.plotLayout();
    QList<double> stretch;
    int row = 0;
    auto* title =
        new QCPTextElement(&plot, textOf(picture.title), chartFont(Layout::titleFont, true));
    title->setTextColor(colourOf(palette.text));
    layout->addElement(row++, 0, title);
    // Nearly no share of the spare height, so that the panels get it. QCustomPlot accepts only
    // positive factors, hence not 0.
    stretch << 0.001;

    // The group gives the panels equal left and right margins, so their plot areas line up however
    // long the row labels are.
    auto* margins = new QCPMarginGroup(&plot);
    LegendPlottables legend;
    for (const chart::Panel& panel : picture.panels) {
        if (!panel.heading.empty()) {
            auto* text =
                new QCPTextElement(&plot, textOf(panel.heading), chartFont(Layout::headingFont));
            text->setTextColor(colourOf(palette.text));
            layout->addElement(row++, 0, text);
            stretch << 0.001;
        }
        auto* rect = new QCPAxisRect(&plot);
        layout->addElement(row++, 0, rect);
        // Panels share the height in proportion to these numbers: 100 and 300 pixels give the
        // second three times the first.
        stretch << static_cast<double>(panel.plotPixels);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        // Set before drawPanel, which may reserve room at the top that this line would otherwise
        // wipe out.
        rect->setMinimumMargins(QMargins(0, 0, 0, 0));
        drawPanel(plot, rect, charts[panel.chart], legend);
        // Room for the last tick label on the right.
        QMargins minimum = rect->minimumMargins();
        // Just the right side changes; the margins were read back so that the top one set by
        // drawPanel survives.
        minimum.setRight(28);
        rect->setMinimumMargins(minimum);
    }

    if (!picture.legend.empty()) {
        auto* key = new QCPLegend;
        layout->addElement(row++, 0, key);
        stretch << 0.001;
        key->setLayer(QStringLiteral("legend"));
        key->setVisible(true);
        key->setBorderPen(Qt::NoPen);
        key->setBrush(Qt::NoBrush);
        key->setFont(chartFont(Layout::tickFont));
        key->setTextColor(colourOf(palette.text));
        key->setIconSize(30, 14);
        key->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        // Filling columns first with a wrap of 3 puts five entries in a line of three and a line
        // of two.
        key->setWrap(3);
        key->setColumnSpacing(16);
        key->setMargins(QMargins(12, 8, 12, 14));
        for (const chart::LegendEntry& entry : picture.legend) {
            const auto shown = legend.find(entry.mark);
            // A mark that no panel drew has no plottable to show, so its entry is left out.
            if (shown == legend.end()) continue;
            // A legend item shows the name of its plottable, so the text is set there.
            shown->second->setName(textOf(entry.text));
            shown->second->addToLegend(key);
        }
    }
    // Done last, since QCustomPlot wants exactly one factor per grid row.
    layout->setRowStretchFactors(stretch);
}

QSize exportSize(std::span<const chart::Chart> charts) {
    const chart::Picture picture = chart::pictureOf(charts);
    return {picture.width, picture.height};
}

// The point is part of the comparison: "Plot.PDF" is a PDF and "a.svg.png" a PNG, but "plotpdf"
// has no format.
std::optional<ChartFormat> chartFormatOf(const QString& fileName) {
    const QString name = fileName.toLower();
    for (const ChartFormat format : {ChartFormat::png, ChartFormat::svg, ChartFormat::pdf}) {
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

namespace {

// Pixels per inch of the exports' own unit: what the layout is measured in on a usual screen.
constexpr int exportResolution = 96;

// The size of a picture made in pixels, which a PNG holds only up to a height.
QSize pixelSize(std::span<const chart::Chart> charts) {
    // The same size as exportSize gives, but a picture too high for a PNG throws here, before any
    // drawing is done.
    const chart::Picture picture = chart::pictureOf(charts);
    if (!picture.fitsPng()) {
        throw std::runtime_error("The chart has too many rows for a PNG picture (at most " +
                                 std::to_string(chart::mostPngRows()) + "); save it as SVG or PDF");
    }
    return {picture.width, picture.height};
}

// A picture of 800 by 600 becomes an image of 1600 by 1200. The plot is still laid out at 800 by
// 600 and the painter doubles it, so text and lines grow with the rest.
QImage renderImage(QCustomPlot& plot, QSize size) {
    constexpr int scale = 2;
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation by being null instead of throwing.
    if (image.isNull()) throw std::bad_alloc();
    image.fill(colourOf(chart::Palette().background));
    QCPPainter painter(&image);
    // Pens of width 0 would stay one device pixel wide under scaling; this mode makes them scale
    // too.
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.scale(scale, scale);
    plot.toPainter(&painter, size.width(), size.height());
    painter.end();
    // 2 * 96 / 0.0254 rounds to 7559 dots per metre, which is 192 per inch.
    const int dotsPerMetre = qRound(scale * exportResolution / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

void paintVectors(QCustomPlot& plot, QPaintDevice& device, QSize size) {
    QCPPainter painter(&device);
    // The painter stays inactive when the device could not be started.
    if (!painter.isActive()) throw std::runtime_error("The chart could not be drawn");
    painter.setMode(QCPPainter::pmVectorized);
    // setMode switches one flag on and leaves the others, so both modes hold. Without caching,
    // labels are drawn directly and not through pixmaps, which would put raster images into the
    // file.
    painter.setMode(QCPPainter::pmNoCaching);
    plot.toPainter(&painter, size.width(), size.height());
    // Ending the painter makes the device write the rest of its file, so it must come before the
    // bytes are used.
    painter.end();
}

}  // namespace

QByteArray chartFileBytes(std::span<const chart::Chart> charts, ChartFormat format) {
    // Taken first, so that a PNG with too many rows fails before the plot is built.
    const QSize size = format == ChartFormat::png ? pixelSize(charts) : exportSize(charts);
    QCustomPlot plot;
    drawForestPlot(plot, charts);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString title = textOf(chart::pictureOf(charts).title);
    switch (format) {
        case ChartFormat::png:
            if (!renderImage(plot, size).save(&buffer, "PNG"))
                throw std::runtime_error("The chart could not be drawn");
            break;
        case ChartFormat::svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            // A view box equal to the size makes one unit of the drawing one pixel of the layout.
            svg.setViewBox(QRect(QPoint(0, 0), size));
            // Fonts measured on a screen of this resolution take the same room in the drawing.
            svg.setResolution(exportResolution);
            svg.setTitle(title);
            svg.setDescription(QStringLiteral("Made by Brisel"));
            paintVectors(plot, svg, size);
            break;
        }
        case ChartFormat::pdf: {
            QPdfWriter pdf(&buffer);
            pdf.setResolution(exportResolution);
            // A page is measured in points, 72 to the inch: 960 pixels at 96 per inch become 720
            // points.
            const QSizeF points(size.width() * 72.0 / exportResolution,
                                size.height() * 72.0 / exportResolution);
            // An exact match keeps Qt from replacing the size with a standard page that is nearly
            // as large.
            pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("Brisel"));
            pdf.setTitle(title);
            paintVectors(plot, pdf, size);
            break;
        }
    }
    return bytes;
}

// Takes the PNG's path without the encoding, so it has the same row limit and throws in the same
// cases.
QImage chartImage(std::span<const chart::Chart> charts) {
    const QSize size = pixelSize(charts);
    QCustomPlot plot;
    drawForestPlot(plot, charts);
    return renderImage(plot, size);
}

}  // namespace brisel::resultsview
