// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <span>

#include "chart.h"

class QCustomPlot;

/// The chart's drawing with QCustomPlot: it places what the chart's description decided.
namespace brisel::resultsview {

/// Draws the picture of `charts` into `plot`, one panel each, stacked in order, replacing what
/// it showed: per row a point at N, a thick bar for the 95% confidence interval and a thinner
/// one below it for the likelihood interval, the appropriate model on a shaded band, a dashed
/// line at M(t+1), and the note of a panel with nothing to draw.
void drawForestPlot(QCustomPlot& plot, std::span<const chart::Chart> charts);

/// The size, in pixels at 96 per inch, at which `charts` are exported and below which the view
/// on screen does not shrink them (it scrolls instead).
QSize exportSize(std::span<const chart::Chart> charts);

/// The file formats that a chart is saved in.
enum class ChartFormat { png, svg, pdf };

/// The format that a file name's extension names (".png", ".svg", ".pdf", in any case), or none.
std::optional<ChartFormat> chartFormatOf(const QString& fileName);

/// The extension of a format, without its point: "png".
QString extensionOf(ChartFormat format);

/// The bytes of a chart file: PNG at twice the export size (for print, marked 192 pixels per
/// inch), SVG and PDF as vector drawings at it, of any number of rows. Throws
/// std::runtime_error with a message for the user when the picture cannot be made (a PNG of
/// more rows than one holds, see chart::Picture::fitsPng).
QByteArray chartFileBytes(std::span<const chart::Chart> charts, ChartFormat format);

/// The charts as an image at twice the export size, marked 192 pixels per inch, for the
/// clipboard. Throws as `chartFileBytes` does for a PNG.
QImage chartImage(std::span<const chart::Chart> charts);

}  // namespace brisel::resultsview
