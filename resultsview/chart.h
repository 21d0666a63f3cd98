// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "results/results.h"

/// The forest plot of a table's estimates, described in plain C++ for any toolkit to draw: every
/// decision (which rows, the axis range and its ticks, where each mark starts and ends, the
/// texts, the colours, the sizes) is taken here, and chart_drawing.h places it all onto a
/// surface, so that each toolkit only draws what it is given. Texts are UTF-8.
namespace brisel::chart {

/// A colour, red, green and blue with an opacity (255: opaque).
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Colour&) const = default;
};

/// The colours of the chart: Okabe and Ito's, told apart with every common colour-vision
/// deficiency. Each mark also differs in shape, width or place, and in lightness, so that a
/// greyscale print keeps them apart.
struct Palette {
    Colour estimate{0x00, 0x00, 0x00};         ///< N, a black dot
    Colour appropriate{0xD5, 0x5E, 0x00};      ///< N of the appropriate model, a vermillion diamond
    Colour confidence{0x00, 0x72, 0xB2};       ///< the 95% confidence interval, a blue bar
    Colour likelihood{0x00, 0x9E, 0x73};       ///< the likelihood interval, a bluish green bar
    Colour band{0xF0, 0xE4, 0x42, 110};        ///< the light yellow band of the appropriate model
    Colour animalsCaptured{0x44, 0x44, 0x44};  ///< the dashed line at M(t+1)
    Colour grid{0xD9, 0xD9, 0xD9};
    Colour text{0x20, 0x20, 0x20};
    Colour background{0xFF, 0xFF, 0xFF};
};

/// The sizes of the chart in pixels at 96 per inch, fonts in pixels. A picture is `width` wide
/// and as tall as its panels; on screen a panel keeps its row height and the view scrolls.
struct Layout {
    static constexpr int width = 900;
    static constexpr int titlePixels = 44;
    static constexpr int legendPixels = 70;
    static constexpr int headingPixels = 26;
    static constexpr int axisPixels = 64;
    static constexpr int animalsCapturedLabelPixels = 22;
    /// The height of an empty panel's plot, which shows its note.
    static constexpr int notePixels = 120;
    /// Row heights: roomy for a few rows, compact but readable for many.
    static constexpr int roomyRowPixels = 30;
    static constexpr int compactRowPixels = 18;
    static constexpr std::size_t mostRoomyRows = 40;
    /// The likelihood bar runs this far below its row's line, in rows.
    static constexpr double likelihoodOffset = 0.28;
    /// The widths of the bars' end caps, in pixels.
    static constexpr int confidenceCapPixels = 12;
    static constexpr int likelihoodCapPixels = 7;
    static constexpr int titleFont = 17;
    static constexpr int headingFont = 14;
    static constexpr int labelFont = 13;
    static constexpr int tickFont = 12;
    /// The tallest picture that is made as a PNG (at twice the size): 32,000 pixels.
    static constexpr int tallestPng = 16000;

    /// The height of one row of a panel of `rows` rows.
    static int rowPixels(std::size_t rows) {
        return rows <= mostRoomyRows ? roomyRowPixels : compactRowPixels;
    }
};

/// The largest value that the linear axis shows; farther values are beyond the axis.
inline constexpr double largestShown = 1e249;

/// An interval as drawn: from `from` to `to` (from <= to), both within the axis's range. An end
/// that is a bound of the interval gets a cap; an end that is not (N standing in for a missing
/// bound, or the axis's end where a bound lies beyond it) gets none.
struct Bar {
    double from = 0;
    double to = 0;
    bool capAtFrom = true;
    bool capAtTo = true;
    bool operator==(const Bar&) const = default;
};

/// One model's line of a chart.
struct Row {
    std::string label;  ///< as the axis shows it: blanks trimmed, a long one cut with "…"
    std::string model;  ///< e.g. "M(th)"; empty when none is known
    /// The values as the table holds them; none where a cell is not a number.
    std::optional<double> n, confidenceLower, confidenceUpper, likelihoodLower, likelihoodUpper;
    bool appropriate = false;  ///< stands on the band, its N a diamond
    int tableRow = -1;         ///< the index of the row in results::Results::rows

    /// Where N is drawn; none when it is missing or beyond the axis. It is drawn where it lies,
    /// also outside its intervals.
    std::optional<double> point;
    /// The intervals as drawn, from bound to bound; none when nothing of them can be drawn.
    std::optional<Bar> confidenceBar;
    std::optional<Bar> likelihoodBar;
};

struct Tick {
    double value = 0;
    std::string label;
    bool operator==(const Tick&) const = default;
};

/// The value axis of a panel: N runs from `low` to `high`, left to right.
struct Axis {
    double low = 0;
    double high = 1;
    std::vector<Tick> ticks;  ///< inside the range, in increasing order; none for an empty chart
    std::string title = "Population size N";
};

/// One panel: the estimate rows of one model-selection section, or those above any section.
struct Chart {
    std::string name;       ///< "Model selection 1", ...; "Estimates" for rows above any section
    std::string heading;    ///< e.g. "Appropriate model: M(th)"; empty when the section names none
    std::vector<Row> rows;  ///< in table order, the first on top
    /// M(t+1), where the dashed line stands; none when unknown or beyond the axis.
    std::optional<double> animalsCaptured;
    std::string animalsCapturedLabel;  ///< "M(t+1) = 173"; empty without the line
    Axis axis;
    /// A note shown in the middle of the panel when it has nothing to draw; empty otherwise.
    std::string note;
};

/// The charts of a table in table order: one for the rows above any section, if there are
/// such rows, then one per model-selection section, also one without estimate rows. Notes,
/// the lines that are not estimate rows, are left out. A table without either gives one
/// empty chart. Each chart's M(t+1) is the one its rows state (see
/// results::animalsCapturedOfSection).
std::vector<Chart> chartsOf(const results::Results& results);

/// The names of the charts that `chartsOf` gives, in its order, without making any chart:
/// "Estimates" for the rows above any section, "Model selection 1", ...
std::vector<std::string> chartNames(const results::Results& results);

/// The chart at `index` of those that `chartsOf` gives, made from its own rows alone; an index
/// out of range gives the empty chart of a table without estimates.
Chart chartAt(const results::Results& results, std::size_t index);

/// The chart of `rows`, named `name` under `heading`, with M(t+1) at `animalsCaptured`: decides
/// the axis (every value that it can show in view, with a margin), its ticks, each row's marks,
/// the line at M(t+1), and the note of a chart with nothing to draw.
Chart chartOf(std::string name, std::string heading, std::vector<Row> rows,
              std::optional<double> animalsCaptured);

/// A row from its numbers as they stand; `chartOf` decides its marks.
Row rowOf(std::string label, std::string model, std::optional<double> n,
          std::optional<double> confidenceLower, std::optional<double> confidenceUpper,
          std::optional<double> likelihoodLower, std::optional<double> likelihoodUpper,
          bool appropriate = false, int tableRow = -1);

/// The marks that the legend names, in its order.
enum class Mark { estimate, appropriateEstimate, confidence, likelihood, animalsCaptured };

struct LegendEntry {
    Mark mark;
    std::string text;
    bool operator==(const LegendEntry&) const = default;
};

/// One panel of a picture: the chart at `chart` in the charts drawn, its heading as shown, and
/// the height of its plot, without the axis below it.
struct Panel {
    std::size_t chart = 0;
    std::string heading;  ///< with the chart's name in front when the picture holds several
    int plotPixels = 0;
};

/// What one drawing shows: the charts stacked under one title, with one legend.
struct Picture {
    std::string title = "Population size N by model";
    std::vector<Panel> panels;
    std::vector<LegendEntry> legend;  ///< each mark that some panel shows, once
    int width = Layout::width;
    int height = 0;  ///< all of it, in pixels at 96 per inch
    /// The least height at which every row stays readable, its rows compact: a view on screen
    /// that is lower scrolls.
    int smallestHeight = 0;
    /// Whether it is small enough for a PNG picture.
    bool fitsPng() const { return height <= Layout::tallestPng; }
};

/// The whole picture of `charts`, one panel each under one title and one legend: each panel's
/// height and the marks the legend shows.
Picture pictureOf(std::span<const Chart> charts);

/// The most rows that one chart may have to fit a PNG picture.
std::size_t mostPngRows();

/// A number as a label shows it: up to `digits` significant digits, no trailing zeros, an
/// exponent only for very large or very small numbers ("173", "0.5", "1.5e+250").
std::string numberText(double value, int digits = 10);

/// A model label of the table (Windows-1252) as the axis shows it: UTF-8, blanks trimmed, cut
/// with "…" when longer than `longest` characters.
std::string axisLabel(std::string_view label, std::size_t longest = 60);

}  // namespace brisel::chart
