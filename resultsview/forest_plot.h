// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "results/results.h"

class QCustomPlot;

namespace brisel::resultsview {

/// One model's line of a forest plot. A value that the table does not hold as a number is NaN,
/// and its mark is left out.
struct ForestRow {
    QString label;
    double estimate;
    double confidenceLower;
    double confidenceUpper;
    double likelihoodLower;
    double likelihoodUpper;
    bool appropriate = false;
    int tableRow = -1;  ///< index of the estimate row in Results::rows
};

/// One chart: the estimate rows of one model-selection section, or the rows above any section.
struct ForestChart {
    QString name;     ///< "Model selection 1", ...; "Estimates" for rows above any section
    QString heading;  ///< e.g. "Appropriate model: M(th)"; empty when the section names none
    std::vector<ForestRow> rows;
    std::optional<double> animalsCaptured;  ///< M(t+1), the reference line
};

/// The charts of a table in table order: one for the rows above any section, if there are
/// such rows, then one per model-selection section that has estimate rows below it. Rows that
/// did not parse are left out. A table without estimate rows gives one empty chart.
std::vector<ForestChart> forestCharts(const results::Results& results,
                                      std::optional<double> animalsCaptured);

/// Draws `charts` into `plot`, one panel each, stacked in order, replacing what it showed:
/// per model a point at N, a thick bar for the 95% confidence interval and a thinner one
/// below it for the likelihood interval, the appropriate model on a shaded band, and a dashed
/// line at M(t+1).
void drawForestPlot(QCustomPlot& plot, std::span<const ForestChart> charts);

/// The size, in pixels at 96 per inch, at which `charts` are exported.
QSize exportSize(std::span<const ForestChart> charts);

/// The file formats that a chart is saved in.
enum class ChartFormat { png, svg, pdf };

/// The format that a file name's extension names (".png", ".svg", ".pdf", in any case), or none.
std::optional<ChartFormat> chartFormatOf(const QString& fileName);

/// The extension of a format, without its point: "png".
QString extensionOf(ChartFormat format);

/// The bytes of a chart file: PNG at twice the export size (for print, marked 192 pixels per
/// inch), SVG and PDF as vector drawings at it. Throws std::runtime_error with a message for
/// the user when the picture cannot be made (too many rows for one picture).
QByteArray chartFileBytes(std::span<const ForestChart> charts, ChartFormat format);

/// The charts as an image at twice the export size, marked 192 pixels per inch, for the
/// clipboard. Throws as `chartFileBytes` does.
QImage chartImage(std::span<const ForestChart> charts);

}  // namespace brisel::resultsview
