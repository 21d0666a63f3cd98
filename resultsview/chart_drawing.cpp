// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_drawing.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace brisel::chart {

namespace {

// Room right of the plot for the last tick's label, and either side of a row's label.
constexpr double rightMargin = 28;
// Shared by labelColumnWidth, which reserves this gap twice, and drawRows, which ends each label
// this far left of the plot.
constexpr double labelGap = 10;
constexpr double tickLength = 5;
// Below the plot: the tick labels' baseline, then the axis title's.
constexpr double tickLabelBaseline = 20;
// Both baselines have to stay within Layout::axisPixels (64), the room that draw leaves below each
// plot.
constexpr double axisTitleBaseline = 46;
// The baseline of a text set in the middle of a box: a capital's height below its middle is
// about 0.36 of the font's size, in Liberation Sans and Arial alike.
constexpr double middleToBaseline = 0.35;
// M(t+1)'s label, this far above the plot.
constexpr double capturedLabelGap = 4;
// The marks.
constexpr double confidenceWidth = 4;
constexpr double likelihoodWidth = 1.6;
constexpr double dotRadius = 4.5;
constexpr double diamondRadius = 7.5;
constexpr double outlineWidth = 1.5;
constexpr double dashedWidth = 1.5;
// The legend: three entries a line, each in a column of its own, centred under the panels.
constexpr std::size_t legendPerLine = 3;
constexpr double legendIcon = 30;
constexpr double legendIconGap = 6;
constexpr double legendColumnGap = 16;
constexpr double legendLineHeight = 20;
// Five marks at most make two lines: 8 + 2 * 20 = 48 pixels, within Layout::legendPixels (70).
constexpr double legendTop = 8;

// A 17-pixel title in a 44-pixel box from 0 gets its baseline at 22 + 17 * 0.35 = 27.95.
double baselineInBox(double top, double height, double fontPixels) {
    return top + height / 2 + fontPixels * middleToBaseline;
}

// Caps are half as thick as their bar but at least 1.5: the confidence bar's are 2, the likelihood
// bar's 1.5 instead of 0.8.
Stroke capStroke(Colour colour, double thickness) {
    return {colour, std::max(1.5, thickness / 2), false};
}

// Takes surface pixels, not axis values, so that the plot and the legend can share it. `cap` is
// the whole length of an end cap, half of it on either side of `y`.
void drawBar(Surface& surface, double from, double to, double y, double thickness, double cap,
             bool capFrom, bool capTo, Colour colour) {
    surface.line({from, y}, {to, y}, {colour, thickness, false});
    if (capFrom)
        surface.line({from, y - cap / 2}, {from, y + cap / 2}, capStroke(colour, thickness));
    if (capTo) surface.line({to, y - cap / 2}, {to, y + cap / 2}, capStroke(colour, thickness));
}

void drawDot(Surface& surface, double x, double y) {
    surface.fillEllipse({x - dotRadius, y - dotRadius, 2 * dotRadius, 2 * dotRadius},
                        Palette{}.estimate);
}

// The corners run clockwise from the top; the outline goes on after the fill so that the fill does
// not cover it, and the modulo joins the last corner to the first.
void drawDiamond(Surface& surface, double x, double y) {
    const Palette palette;
    const std::array<Point, 4> corners{{{x, y - diamondRadius},
                                        {x + diamondRadius, y},
                                        {x, y + diamondRadius},
                                        {x - diamondRadius, y}}};
    surface.fillPolygon(corners, palette.appropriate);
    const Stroke outline{palette.estimate, outlineWidth, false};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        surface.line(corners[k], corners[(k + 1) % corners.size()], outline);
    }
}

// The picture as laid out in a frame: the plots' edges and each panel's plot height.
struct Placement {
    // One left and right edge serves all panels, so their plots line up. A plotScale of 1 keeps
    // the heights that pictureOf gave.
    double left = 0;
    double right = 0;
    double plotScale = 1;
};

// Holds the surface by reference and the charts as a view, so both must outlive it. The
// constructor computes the picture's layout; draw then fits it to the frame and walks down it
// once.
class Drawing {
public:
    Drawing(Surface& surface, std::span<const Chart> charts, const Frame& frame)
        : m_surface(surface), m_charts(charts), m_frame(frame), m_picture(pictureOf(charts)) {}

    // Moves `y` down over title, panels and legend. What it adds around the plots must match the
    // part of Picture::height that is not plots, or the legend no longer ends at the foot of the
    // frame.
    void draw() {
        const double height = m_frame.height > 0 ? m_frame.height : m_picture.height;
        m_surface.fillRect({0, 0, m_frame.width, height}, m_palette.background);
        // Has to come before the panels, which read the edges and the scale that it sets.
        placePlots(height);
        if (inView(0, Layout::titlePixels)) {
            m_surface.text(
                {m_frame.width / 2, baselineInBox(0, Layout::titlePixels, Layout::titleFont)},
                Anchor::middle, m_picture.title, {Layout::titleFont, true}, m_palette.text);
        }
        double y = Layout::titlePixels;
        for (const Panel& panel : m_picture.panels) {
            const Chart& chart = m_charts[panel.chart];
            const double plotHeight = panel.plotPixels * m_place.plotScale;
            // The axis lies below the plot, the heading and the M(t+1) label above it. drawPanel
            // steps over the same two heights on its own copy of `y`, so a change here needs one
            // there.
            double around = Layout::axisPixels;
            if (!panel.heading.empty()) around += Layout::headingPixels;
            if (chart.animalsCaptured) around += Layout::animalsCapturedLabelPixels;
            if (inView(y, around + plotHeight)) drawPanel(panel, chart, y, plotHeight);
            // Advances for a panel out of view too, since those after it depend on the position.
            y += around + plotHeight;
        }
        if (!m_picture.legend.empty() && inView(y, Layout::legendPixels)) drawLegend(y);
    }

private:
    // Touching edges count as in view: with the frame's top at 500, a block from 100 that is 400
    // high is still drawn.
    bool inView(double top, double height) const {
        return top + height >= m_frame.top && top <= m_frame.top + m_frame.visible;
    }

    // Only the plots stretch or shrink; titles, axes and legend keep their size. A picture 1000
    // high with 600 of plots has 400 fixed, so a frame of 1300 gives a scale of 900 / 600 = 1.5,
    // and a 30-pixel row becomes 45.
    void placePlots(double height) {
        m_place.left = labelColumnWidth(m_surface, m_charts, m_frame.width);
        m_place.right = m_frame.width - rightMargin;
        double plots = 0;
        for (const Panel& panel : m_picture.panels) plots += panel.plotPixels;
        const double fixed = m_picture.height - plots;
        if (plots > 0 && height != m_picture.height) {
            // A frame lower than the fixed parts gives plots of height 0 rather than negative
            // ones.
            m_place.plotScale = std::max(0.0, height - fixed) / plots;
        }
    }

    void drawPanel(const Panel& panel, const Chart& chart, double y, double plotHeight) {
        if (!panel.heading.empty()) {
            m_surface.text(
                {m_frame.width / 2, baselineInBox(y, Layout::headingPixels, Layout::headingFont)},
                Anchor::middle, panel.heading, {Layout::headingFont, false}, m_palette.text);
            y += Layout::headingPixels;
        }
        if (chart.animalsCaptured) y += Layout::animalsCapturedLabelPixels;
        // In a frame narrower than 56 pixels the right edge can fall left of the label column; the
        // width is then held at 0.
        const Rect plot{m_place.left, y, std::max(0.0, m_place.right - m_place.left), plotHeight};
        if (!chart.note.empty()) {
            drawNote(chart, plot);
        } else {
            drawRows(chart, plot);
        }
    }

    void drawAxisTitle(const Chart& chart, const Rect& plot) {
        m_surface.text({plot.left + plot.width / 2, plot.bottom() + axisTitleBaseline},
                       Anchor::middle, chart.axis.title, {Layout::labelFont, false},
                       m_palette.text);
    }

    // Keeps the bottom line and the axis title, so that an empty panel still reads as a chart, but
    // draws no ticks, rows or left axis.
    void drawNote(const Chart& chart, const Rect& plot) {
        m_surface.text(
            {plot.left + plot.width / 2, baselineInBox(plot.top, plot.height, Layout::labelFont)},
            Anchor::middle, chart.note, {Layout::labelFont, false}, m_palette.text);
        m_surface.line({plot.left, plot.bottom()}, {plot.right(), plot.bottom()},
                       {m_palette.text, 1, false});
        drawAxisTitle(chart, plot);
    }

    // Paints from back to front: bands, grid, axes, labels, then the marks. The axis must have
    // high > low, since xOf divides by the span.
    void drawRows(const Chart& chart, const Rect& plot) {
        const double span = chart.axis.high - chart.axis.low;
        // With an axis from 100 to 300 and a plot 600 wide from x = 200, N = 150 lands at 200 +
        // 0.25 * 600 = 350.
        const auto xOf = [&](double value) {
            return plot.left + (value - chart.axis.low) / span * plot.width;
        };
        const double rowHeight =
            chart.rows.empty() ? plot.height : plot.height / static_cast<double>(chart.rows.size());
        // The rows in view, and one either side for the marks that reach beyond their row.
        std::size_t first = 0;
        std::size_t last = chart.rows.size();
        // A plot scaled to height 0 would divide by zero here, so it keeps the full range of rows.
        if (rowHeight > 0) {
            // With 30-pixel rows from 100 and a view from 700 over 300 pixels, above is 19 and
            // below is 31, so rows 19 to 30 are drawn.
            const double above = (m_frame.top - plot.top) / rowHeight - 1;
            const double below = (m_frame.top + m_frame.visible - plot.top) / rowHeight + 1;
            // The bounds are compared before or clamped around the casts, as converting a negative
            // or too large double to std::size_t is undefined. An infinite `visible` makes `below`
            // infinite and leaves `last` at the row count.
            first = above <= 0 ? 0 : std::min(last, static_cast<std::size_t>(above));
            if (below < static_cast<double>(last))
                last = static_cast<std::size_t>(std::max(0.0, below));
            last = std::max(first, last);
        }
        // The appropriate models' bands lie across the whole line, labels included, under all.
        for (std::size_t index = first; index < last; ++index) {
            if (!chart.rows[index].appropriate) continue;
            m_surface.fillRect({0, plot.top + index * rowHeight, m_frame.width, rowHeight},
                               m_palette.band);
        }
        const Stroke grid{m_palette.grid, 1, false};
        const Stroke axis{m_palette.text, 1, false};
        const Font tickFont{Layout::tickFont, false};
        for (const Tick& tick : chart.axis.ticks) {
            const double x = xOf(tick.value);
            m_surface.line({x, plot.top}, {x, plot.bottom()}, grid);
            m_surface.line({x, plot.bottom()}, {x, plot.bottom() + tickLength}, axis);
            m_surface.text({x, plot.bottom() + tickLabelBaseline}, Anchor::middle, tick.label,
                           tickFont, m_palette.text);
        }
        m_surface.line({plot.left, plot.bottom()}, {plot.right(), plot.bottom()}, axis);
        m_surface.line({plot.left, plot.top}, {plot.left, plot.bottom()}, axis);
        drawAxisTitle(chart, plot);

        // Labels go on before the clip is set, because they lie left of the plot and would be cut
        // away.
        const Font labelFont{Layout::labelFont, false};
        for (std::size_t index = first; index < last; ++index) {
            const double y = plot.top + (static_cast<double>(index) + 0.5) * rowHeight;
            m_surface.text({plot.left - labelGap, y + Layout::labelFont * middleToBaseline},
                           Anchor::end, chart.rows[index].label, labelFont, m_palette.text);
        }
        // The marks, kept inside the plot.
        m_surface.clip(plot);
        // Within a row the point comes last, so that the bars do not hide it. Each mark is
        // optional by itself: a row without a point can still show its intervals.
        for (std::size_t index = first; index < last; ++index) {
            const Row& row = chart.rows[index];
            const double y = plot.top + (static_cast<double>(index) + 0.5) * rowHeight;
            if (const std::optional<Bar>& bar = row.confidenceBar) {
                drawBar(m_surface, xOf(bar->from), xOf(bar->to), y, confidenceWidth,
                        Layout::confidenceCapPixels, bar->capAtFrom, bar->capAtTo,
                        m_palette.confidence);
            }
            // The offset grows with the row: 8.4 pixels in a row of 30, 5.04 in one of 18. There
            // the caps reach 5.04 + 3.5 = 8.54 below the centre, still inside the half row of 9.
            if (const std::optional<Bar>& bar = row.likelihoodBar) {
                drawBar(m_surface, xOf(bar->from), xOf(bar->to),
                        y + Layout::likelihoodOffset * rowHeight, likelihoodWidth,
                        Layout::likelihoodCapPixels, bar->capAtFrom, bar->capAtTo,
                        m_palette.likelihood);
            }
            if (row.point) {
                if (row.appropriate) {
                    drawDiamond(m_surface, xOf(*row.point), y);
                } else {
                    drawDot(m_surface, xOf(*row.point), y);
                }
            }
        }
        if (chart.animalsCaptured) {
            const double x = xOf(*chart.animalsCaptured);
            m_surface.line({x, plot.top}, {x, plot.bottom()},
                           {m_palette.animalsCaptured, dashedWidth, true});
        }
        // The label at M(t+1) stands above the plot, in the room that drawPanel left, so the clip
        // has to end first.
        m_surface.unclip();
        if (chart.animalsCaptured) {
            const double x = xOf(*chart.animalsCaptured);
            m_surface.text({x, plot.top - capturedLabelGap}, Anchor::middle,
                           chart.animalsCapturedLabel, tickFont, m_palette.animalsCaptured);
        }
    }

    // Every column is as wide as the widest text needs, so the entries line up across lines.
    void drawLegend(double top) {
        const Font font{Layout::tickFont, false};
        double column = 0;
        for (const LegendEntry& entry : m_picture.legend) {
            column = std::max(column, m_surface.textWidth(entry.text, font));
        }
        column += legendIcon + legendIconGap + legendColumnGap;
        const std::size_t columns = std::min(legendPerLine, m_picture.legend.size());
        // The last column's trailing gap is added back to centre what is visible: three columns of
        // 152 in a width of 900 start at (900 - 456 + 16) / 2 = 230 and end at 670.
        const double start =
            (m_frame.width - static_cast<double>(columns) * column + legendColumnGap) / 2;
        for (std::size_t index = 0; index < m_picture.legend.size(); ++index) {
            // The fourth entry (index 3) returns to the first column, one line lower; a short last
            // line stays aligned left with the columns.
            const double x = start + static_cast<double>(index % legendPerLine) * column;
            const double y = top + legendTop +
                             static_cast<double>(index / legendPerLine) * legendLineHeight +
                             legendLineHeight / 2;
            drawLegendIcon(m_picture.legend[index].mark, x, y);
            m_surface.text({x + legendIcon + legendIconGap, y + font.pixels * middleToBaseline},
                           Anchor::start, m_picture.legend[index].text, font, m_palette.text);
        }
    }

    // `x` is the icon's left edge and `y` its middle. It uses the same helpers as the plot, so a
    // changed mark changes in the legend too; the M(t+1) line lies flat here.
    void drawLegendIcon(Mark mark, double x, double y) {
        const double middle = x + legendIcon / 2;
        switch (mark) {
            case Mark::estimate:
                drawDot(m_surface, middle, y);
                break;
            case Mark::appropriateEstimate:
                drawDiamond(m_surface, middle, y);
                break;
            case Mark::confidence:
                drawBar(m_surface, x, x + legendIcon, y, confidenceWidth,
                        Layout::confidenceCapPixels, true, true, m_palette.confidence);
                break;
            case Mark::likelihood:
                drawBar(m_surface, x, x + legendIcon, y, likelihoodWidth,
                        Layout::likelihoodCapPixels, true, true, m_palette.likelihood);
                break;
            case Mark::animalsCaptured:
                m_surface.line({x, y}, {x + legendIcon, y},
                               {m_palette.animalsCaptured, dashedWidth, true});
                break;
        }
    }

    Surface& m_surface;
    std::span<const Chart> m_charts;
    Frame m_frame;
    // Its panels refer to charts by index into m_charts, so both must come from the same span.
    Picture m_picture;
    Palette m_palette;
    Placement m_place;
};

}  // namespace

// Charts with a note are skipped because their rows are not drawn. A widest label of 130 gives
// 150; without labels only the two gaps remain, 20.
double labelColumnWidth(Surface& surface, std::span<const Chart> charts, double width) {
    const Font font{Layout::labelFont, false};
    // Each label measured once: the rows of a long chart mostly repeat a few labels.
    std::unordered_set<std::string_view> measured;
    double widest = 0;
    for (const Chart& chart : charts) {
        if (!chart.note.empty()) continue;
        for (const Row& row : chart.rows) {
            // The set holds views into the rows' own strings, which stay unchanged during the
            // call; insert reports true only the first time a text is met.
            if (measured.insert(row.label).second) {
                widest = std::max(widest, surface.textWidth(row.label, font));
            }
        }
    }
    // The limit leaves room for the plot; a longer label keeps its right end at the plot and runs
    // out to the left.
    return std::min(widest + 2 * labelGap, width / 2);
}

void drawPicture(Surface& surface, std::span<const Chart> charts, const Frame& frame) {
    Drawing(surface, charts, frame).draw();
}

}  // namespace brisel::chart
