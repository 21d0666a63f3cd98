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

#include "listing_text.h"

namespace brisel::resultsview {

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// Okabe and Ito's colours, told apart with every common colour-vision deficiency. Each mark
// also differs in shape, width or place, and in lightness, so that a greyscale print keeps
// them apart.
const QColor estimateColor(0x00, 0x00, 0x00);     // black
const QColor confidenceColor(0x00, 0x72, 0xB2);   // blue
const QColor likelihoodColor(0x00, 0x9E, 0x73);   // bluish green
const QColor appropriateColor(0xD5, 0x5E, 0x00);  // vermillion
const QColor bandColor(0xF0, 0xE4, 0x42, 110);    // yellow, light
const QColor referenceColor(0x44, 0x44, 0x44);
const QColor gridColor(0xD9, 0xD9, 0xD9);
const QColor textColor(0x20, 0x20, 0x20);

// The likelihood bar runs this far below its model's line, in rows.
constexpr double likelihoodOffset = 0.28;

// Exported pictures: a fixed width, and a height that grows with the rows.
constexpr int exportWidth = 900;
constexpr int titlePixels = 44;
constexpr int legendPixels = 70;
constexpr int headingPixels = 26;
constexpr int axisPixels = 64;
constexpr int referenceLabelPixels = 22;
// A PNG is made at twice the size; a taller picture is refused instead of taking gigabytes.
constexpr int tallestExport = 16000;

// Measured in pixels, so that the layout measured on screen is what an SVG or PDF shows.
QFont chartFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

double numberOf(const results::Field& field) {
    if (field.kind != results::Field::Kind::number || !std::isfinite(field.value)) return missing;
    return field.value;
}

// A model label as the axis shows it: without its blanks, and cut with an ellipsis when it
// would crowd the plot out.
QString axisLabel(const std::string& label) {
    constexpr qsizetype longest = 60;
    QString text = fromWindows1252(label).trimmed();
    if (text.size() > longest) text = text.left(longest - 1).trimmed() + QChar(0x2026);
    return text;
}

ForestRow forestRow(const results::EstimateRow& row, int tableRow) {
    using results::FieldIndex;
    return ForestRow{axisLabel(row.label),
                     numberOf(row.fields[FieldIndex::n]),
                     numberOf(row.fields[FieldIndex::confidenceLower]),
                     numberOf(row.fields[FieldIndex::confidenceUpper]),
                     numberOf(row.fields[FieldIndex::likelihoodLower]),
                     numberOf(row.fields[FieldIndex::likelihoodUpper]),
                     row.appropriate,
                     tableRow};
}

ForestChart emptyChart(const results::Results& results, int section,
                       std::optional<double> animalsCaptured) {
    ForestChart chart;
    chart.animalsCaptured = animalsCaptured;
    if (section < 0 || section >= static_cast<int>(results.sections.size())) {
        chart.name = QStringLiteral("Estimates");
        return chart;
    }
    chart.name = QStringLiteral("Model selection %1").arg(section + 1);
    const std::string& model = results.sections[static_cast<std::size_t>(section)].appropriateModel;
    if (!model.empty())
        chart.heading = QStringLiteral("Appropriate model: %1").arg(fromWindows1252(model));
    return chart;
}

int rowPixels(std::size_t rows) { return rows <= 40 ? 30 : 18; }

// What the legend names, each kind once however many panels show it.
struct LegendEntries {
    QCPAbstractPlottable* estimate = nullptr;
    QCPAbstractPlottable* appropriate = nullptr;
    QCPAbstractPlottable* confidence = nullptr;
    QCPAbstractPlottable* likelihood = nullptr;
    bool reference = false;
};

// The interval from `lower` to `upper` around its model's N, as an error bar wants it: a
// centre and the distances to either side, NaN for a side that is missing. Without N, an
// interval with both bounds is centred between them.
struct Interval {
    QVector<double> keys, centres, below, above;

    void add(double key, double estimate, double lower, double upper) {
        double centre = estimate;
        if (std::isnan(centre) && !std::isnan(lower) && !std::isnan(upper))
            centre = (lower + upper) / 2;
        if (std::isnan(centre) || (std::isnan(lower) && std::isnan(upper))) return;
        keys << key;
        centres << centre;
        below << (std::isnan(lower) ? missing : centre - lower);
        above << (std::isnan(upper) ? missing : upper - centre);
    }
};

QCPErrorBars* drawIntervals(QCPAxis* names, QCPAxis* sizes, const Interval& interval,
                            const QPen& pen, double whisker) {
    if (interval.keys.isEmpty()) return nullptr;
    // The bars hang on an invisible graph of the centres.
    auto* centres = new QCPGraph(names, sizes);
    centres->setLineStyle(QCPGraph::lsNone);
    centres->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    centres->setPen(Qt::NoPen);
    centres->setData(interval.keys, interval.centres, true);
    auto* bars = new QCPErrorBars(names, sizes);
    bars->setDataPlottable(centres);
    bars->setErrorType(QCPErrorBars::etValueError);
    bars->setData(interval.below, interval.above);
    bars->setPen(pen);
    bars->setWhiskerWidth(whisker);
    bars->setSymbolGap(0);
    return bars;
}

QCPGraph* drawPoints(QCPAxis* names, QCPAxis* sizes, const QVector<double>& keys,
                     const QVector<double>& values, const QCPScatterStyle& style) {
    if (keys.isEmpty()) return nullptr;
    auto* points = new QCPGraph(names, sizes);
    points->setLineStyle(QCPGraph::lsNone);
    points->setScatterStyle(style);
    points->setData(keys, values, true);
    return points;
}

void placeOn(QCPItemPosition* position, QCPAxisRect* rect) {
    position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    position->setAxisRect(rect);
}

void drawPanel(QCustomPlot& plot, QCPAxisRect* rect, const ForestChart& chart,
               LegendEntries& legend) {
    QCPAxis* names = rect->axis(QCPAxis::atLeft);
    QCPAxis* sizes = rect->axis(QCPAxis::atBottom);
    const int count = static_cast<int>(chart.rows.size());

    // One line per model, the first on top.
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (int row = 0; row < count; ++row) ticker->addTick(row, chart.rows[row].label);
    names->setTicker(ticker);
    names->setRange(-0.6, std::max(count, 1) - 0.4);
    names->setRangeReversed(true);
    names->setTickLength(0, 0);
    names->setSubTicks(false);
    names->setTickLabelFont(chartFont(13));
    names->setTickLabelColor(textColor);
    names->setTickLabelPadding(8);
    names->grid()->setVisible(false);

    sizes->setLabel(QStringLiteral("Population size N"));
    sizes->setLabelFont(chartFont(13));
    sizes->setLabelColor(textColor);
    sizes->setTickLabelFont(chartFont(12));
    sizes->setTickLabelColor(textColor);
    sizes->ticker()->setTickCount(6);
    sizes->grid()->setPen(QPen(gridColor, 1));

    Interval confidence, likelihood;
    QVector<double> estimateKeys, estimates, appropriateKeys, appropriateEstimates;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    auto widen = [&](double value) {
        if (std::isnan(value)) return;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    };
    for (int row = 0; row < count; ++row) {
        const ForestRow& model = chart.rows[row];
        for (const double value : {model.estimate, model.confidenceLower, model.confidenceUpper,
                                   model.likelihoodLower, model.likelihoodUpper})
            widen(value);
        confidence.add(row, model.estimate, model.confidenceLower, model.confidenceUpper);
        likelihood.add(row + likelihoodOffset, model.estimate, model.likelihoodLower,
                       model.likelihoodUpper);
        if (!std::isnan(model.estimate)) {
            (model.appropriate ? appropriateKeys : estimateKeys) << row;
            (model.appropriate ? appropriateEstimates : estimates) << model.estimate;
        }
        if (model.appropriate) {
            // A band across the whole line, its label included.
            auto* band = new QCPItemRect(&plot);
            band->setClipToAxisRect(false);
            band->setLayer(QStringLiteral("background"));
            for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
                placeOn(corner, rect);
                corner->setTypeX(QCPItemPosition::ptViewportRatio);
                corner->setTypeY(QCPItemPosition::ptPlotCoords);
            }
            band->topLeft->setCoords(0, row - 0.5);
            band->bottomRight->setCoords(1, row + 0.5);
            band->setPen(Qt::NoPen);
            band->setBrush(bandColor);
        }
    }

    QCPErrorBars* confidenceBars = drawIntervals(
        names, sizes, confidence, QPen(confidenceColor, 4, Qt::SolidLine, Qt::FlatCap), 12);
    QCPErrorBars* likelihoodBars = drawIntervals(
        names, sizes, likelihood, QPen(likelihoodColor, 1.6, Qt::SolidLine, Qt::FlatCap), 7);
    QCPGraph* estimatePoints =
        drawPoints(names, sizes, estimateKeys, estimates,
                   QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(estimateColor, 1.5),
                                   QBrush(estimateColor), 9));
    QCPGraph* appropriatePoints =
        drawPoints(names, sizes, appropriateKeys, appropriateEstimates,
                   QCPScatterStyle(QCPScatterStyle::ssDiamond, QPen(estimateColor, 1.5),
                                   QBrush(appropriateColor), 15));
    if (!legend.confidence) legend.confidence = confidenceBars;
    if (!legend.likelihood) legend.likelihood = likelihoodBars;
    if (!legend.estimate) legend.estimate = estimatePoints;
    if (!legend.appropriate) legend.appropriate = appropriatePoints;

    if (chart.animalsCaptured && std::isfinite(*chart.animalsCaptured)) {
        // No estimate can lie below the number of animals captured. An item is left out of the
        // axis's own rescaling, so the range is widened for it below.
        const double captured = *chart.animalsCaptured;
        widen(captured);
        auto* line = new QCPItemStraightLine(&plot);
        line->setClipAxisRect(rect);
        placeOn(line->point1, rect);
        placeOn(line->point2, rect);
        line->point1->setCoords(captured, 0);
        line->point2->setCoords(captured, 1);
        line->setPen(QPen(referenceColor, 1.5, Qt::DashLine));
        auto* label = new QCPItemText(&plot);
        label->setClipToAxisRect(false);
        placeOn(label->position, rect);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setCoords(captured, 0);
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setPadding(QMargins(2, 0, 2, 3));
        label->setFont(chartFont(12));
        label->setColor(referenceColor);
        label->setText(QStringLiteral("M(t+1) = %1").arg(captured, 0, 'g', 10));
        rect->setMinimumMargins(QMargins(0, referenceLabelPixels, 0, 0));
        legend.reference = true;
    }

    if (lowest > highest) {
        sizes->setRange(0, 1);
        sizes->setTickLabels(false);
        auto* note = new QCPItemText(&plot);
        note->position->setType(QCPItemPosition::ptAxisRectRatio);
        note->position->setAxisRect(rect);
        note->position->setCoords(0.5, 0.5);
        note->setFont(chartFont(13));
        note->setColor(textColor);
        note->setText(count == 0 ? QStringLiteral("No estimates in the table")
                                 : QStringLiteral("No estimate is a number"));
        return;
    }
    const double span = highest - lowest;
    const double margin = span > 0 ? span * 0.05 : std::max(1.0, std::abs(lowest) * 0.05);
    sizes->setRange(lowest - margin, highest + margin);
}

}  // namespace

std::vector<ForestChart> forestCharts(const results::Results& results,
                                      std::optional<double> animalsCaptured) {
    std::vector<ForestChart> charts;
    std::map<int, std::size_t> chartOfSection;
    for (std::size_t index = 0; index < results.rows.size(); ++index) {
        const results::EstimateRow& row = results.rows[index];
        if (!row.parsed) continue;
        const auto [place, isNew] = chartOfSection.try_emplace(row.section, charts.size());
        if (isNew) charts.push_back(emptyChart(results, row.section, animalsCaptured));
        charts[place->second].rows.push_back(forestRow(row, static_cast<int>(index)));
    }
    if (charts.empty()) charts.push_back(emptyChart(results, -1, animalsCaptured));
    return charts;
}

void drawForestPlot(QCustomPlot& plot, std::span<const ForestChart> charts) {
    plot.clearItems();
    plot.clearPlottables();
    plot.plotLayout()->clear();
    plot.setAutoAddPlottableToLegend(false);
    plot.setBackground(Qt::white);

    QCPLayoutGrid* layout = plot.plotLayout();
    QList<double> stretch;
    int row = 0;
    auto* title = new QCPTextElement(&plot, QStringLiteral("Population size N by model"),
                                     chartFont(17, true));
    title->setTextColor(textColor);
    layout->addElement(row++, 0, title);
    stretch << 0.001;

    auto* margins = new QCPMarginGroup(&plot);
    LegendEntries legend;
    for (const ForestChart& chart : charts) {
        QString heading = chart.heading;
        if (charts.size() > 1)
            heading = heading.isEmpty() ? chart.name : chart.name + QStringLiteral(": ") + heading;
        if (!heading.isEmpty()) {
            auto* text = new QCPTextElement(&plot, heading, chartFont(14));
            text->setTextColor(textColor);
            layout->addElement(row++, 0, text);
            stretch << 0.001;
        }
        auto* rect = new QCPAxisRect(&plot);
        layout->addElement(row++, 0, rect);
        stretch << static_cast<double>(std::max<std::size_t>(chart.rows.size(), 1)) *
                       rowPixels(chart.rows.size());
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->setMinimumMargins(QMargins(0, 0, 0, 0));
        drawPanel(plot, rect, chart, legend);
        // Room for the last tick label on the right.
        QMargins minimum = rect->minimumMargins();
        minimum.setRight(28);
        rect->setMinimumMargins(minimum);
    }

    auto* key = new QCPLegend;
    layout->addElement(row++, 0, key);
    stretch << 0.001;
    key->setLayer(QStringLiteral("legend"));
    key->setVisible(true);
    key->setBorderPen(Qt::NoPen);
    key->setBrush(Qt::NoBrush);
    key->setFont(chartFont(12));
    key->setTextColor(textColor);
    key->setIconSize(30, 14);
    key->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    key->setWrap(3);
    key->setColumnSpacing(16);
    key->setMargins(QMargins(12, 8, 12, 14));
    auto entry = [key](QCPAbstractPlottable* plottable, const QString& name) {
        if (!plottable) return;
        plottable->setName(name);
        plottable->addToLegend(key);
    };
    entry(legend.estimate, QStringLiteral("N, the estimate"));
    entry(legend.appropriate, QStringLiteral("N of the appropriate model"));
    entry(legend.confidence, QStringLiteral("95% confidence interval"));
    entry(legend.likelihood, QStringLiteral("Likelihood interval"));
    if (legend.reference) {
        // The line is an item, which a legend cannot show: a graph without points stands in.
        auto* standIn = new QCPGraph(plot.axisRect(0)->axis(QCPAxis::atLeft),
                                     plot.axisRect(0)->axis(QCPAxis::atBottom));
        standIn->setPen(QPen(referenceColor, 1.5, Qt::DashLine));
        entry(standIn, QStringLiteral("M(t+1), animals captured"));
    }
    if (key->itemCount() == 0) key->setVisible(false);
    layout->setRowStretchFactors(stretch);
}

QSize exportSize(std::span<const ForestChart> charts) {
    qint64 height = titlePixels + legendPixels;
    for (const ForestChart& chart : charts) {
        if (charts.size() > 1 || !chart.heading.isEmpty()) height += headingPixels;
        if (chart.animalsCaptured) height += referenceLabelPixels;
        const qint64 rows = static_cast<qint64>(std::max<std::size_t>(chart.rows.size(), 1));
        height += axisPixels + rows * rowPixels(chart.rows.size());
    }
    return {exportWidth, static_cast<int>(std::min<qint64>(height, INT_MAX))};
}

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

QSize checkedSize(std::span<const ForestChart> charts) {
    const QSize size = exportSize(charts);
    if (size.height() > tallestExport)
        throw std::runtime_error("The chart has too many rows for one picture");
    return size;
}

QImage renderImage(QCustomPlot& plot, QSize size) {
    constexpr int scale = 2;
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(Qt::white);
    QCPPainter painter(&image);
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.scale(scale, scale);
    plot.toPainter(&painter, size.width(), size.height());
    painter.end();
    const int dotsPerMetre = qRound(scale * exportResolution / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

void paintVectors(QCustomPlot& plot, QPaintDevice& device, QSize size) {
    QCPPainter painter(&device);
    if (!painter.isActive()) throw std::runtime_error("The chart could not be drawn");
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    plot.toPainter(&painter, size.width(), size.height());
    painter.end();
}

}  // namespace

QByteArray chartFileBytes(std::span<const ForestChart> charts, ChartFormat format) {
    const QSize size = checkedSize(charts);
    QCustomPlot plot;
    drawForestPlot(plot, charts);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString title = QStringLiteral("Population size N by model");
    switch (format) {
        case ChartFormat::png:
            if (!renderImage(plot, size).save(&buffer, "PNG"))
                throw std::runtime_error("The chart could not be drawn");
            break;
        case ChartFormat::svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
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
            const QSizeF points(size.width() * 72.0 / exportResolution,
                                size.height() * 72.0 / exportResolution);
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

QImage chartImage(std::span<const ForestChart> charts) {
    const QSize size = checkedSize(charts);
    QCustomPlot plot;
    drawForestPlot(plot, charts);
    return renderImage(plot, size);
}

}  // namespace brisel::resultsview
