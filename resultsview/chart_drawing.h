// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>
#include <span>

#include "chart.h"
#include "chart_surface.h"

/// The forest plot laid out and drawn once, for every surface: the title, the label column, each
/// panel's heading, plot, marks, ticks and note, and the legend's grid. Only the widths of texts
/// come from the surface, so that every surface shows the same picture up to its fonts.
namespace brisel::chart {

/// Where a picture is drawn: `width` wide and `height` high (0: the picture's own height), in
/// chart pixels from (0, 0). A frame taller than the picture gives its rows more room, one lower
/// gives them less (a view keeps it at least Picture::smallestHeight). Only what lies from `top`
/// down over `visible` pixels is drawn, so that a view that scrolls draws the rows it shows.
struct Frame {
    double width = Layout::width;
    double height = 0;
    double top = 0;
    double visible = std::numeric_limits<double>::infinity();
};

/// Draws the picture of `charts` (see pictureOf) on `surface` in `frame`, its ground first; rows
/// and panels go to the surface one after the other as they are laid out.
void drawPicture(Surface& surface, std::span<const Chart> charts, const Frame& frame = {});

/// The room left of the plots for the row labels: the widest label measured on `surface` and a
/// gap on either side, at most half of `width`.
double labelColumnWidth(Surface& surface, std::span<const Chart> charts,
                        double width = Layout::width);

}  // namespace brisel::chart
