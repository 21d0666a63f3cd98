// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's layout as every surface gets it: the same shapes whatever the fonts' widths, only
// the rows in view for a view that scrolls, and the SVG surface writing exactly what it is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "recording_surface.h"
#include "resultsview/chart_drawing.h"
#include "resultsview/svg_surface.h"
#include "table/convert.h"

namespace brisel::chart {
namespace {

// These tests draw charts through drawPicture into a RecordingSurface, which keeps each primitive
// as a Shape, and through writeChartSvg into a string. shapesOfSvg parses that string back into
// Shapes, so expectSameShapes can compare the two drawings item by item. The charts come either
// from a listing on disk, converted and read as a table, or from oneChartOf, which builds as many
// rows as a test needs. Other tests look straight at the recorded shapes for clipping, rows in
// view and row spacing, or check the SVG's bytes, the sizes of its pieces and the widths
// sansTextWidth gives.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The listing is used twice: converted to the table that readTable parses, and again for the rows
// listingRows takes from it. Both must come from the same text.
std::vector<Chart> chartsOfListing(const std::string& listing) {
    return chartsOf(
        results::readTable(table::convertListing(listing).table, results::listingRows(listing)));
}

// Two analyses, one row with neither interval, one with N beyond its bounds: every mark.
std::vector<Chart> twoAnalyses() {
    return chartsOfListing(fileBytes(BRISEL_TEST_DATA "/two-analyses.txt"));
}

// Estimates cycle from 100 to 106 (row 9 gets 100 + 9 % 7 = 102), so they stay inside both number
// pairs, 90 to 115 and 92 to 112. Only row 3 has the last flag set, so a chart of three rows or
// fewer has no flagged row.
std::vector<Chart> oneChartOf(std::size_t rows, const std::string& label = "M(o)") {
    std::vector<Row> all;
    for (std::size_t k = 0; k < rows; ++k) {
        all.push_back(rowOf(label + " " + std::to_string(k), "M(o)", 100.0 + k % 7, 90.0, 115.0,
                            92.0, 112.0, k == 3));
    }
    return {chartOf("Model selection 1", "Appropriate model: M(o)", std::move(all), 80.0)};
}

std::vector<Shape> recorded(std::span<const Chart> charts, RecordingSurface::Measure measure,
                            const Frame& frame = {}) {
    RecordingSurface surface(std::move(measure));
    drawPicture(surface, charts, frame);
    // The surface is local and about to go, so its shapes are moved out. Without std::move a
    // member would be copied, which is costly for 100,000 rows.
    return std::move(surface.shapes);
}

// Measures texts with sansTextWidth, as the SVG surface does, so that shapes recorded here can be
// compared with those read from an SVG.
std::vector<Shape> recorded(std::span<const Chart> charts, const Frame& frame = {}) {
    return recorded(charts, sansTextWidth, frame);
}

std::size_t countOf(const std::vector<Shape>& shapes, Shape::Kind kind) {
    return static_cast<std::size_t>(std::count_if(shapes.begin(), shapes.end(),
                                                  [&](const Shape& s) { return s.kind == kind; }));
}

// The SVG drawing read back into shapes, one element a line as the surface writes them.
std::vector<Shape> shapesOfSvg(const std::string& svg) {
    // Values run to the next double quote and are kept as written, with entities left undecoded.
    // Both expressions are static because compiling a regex is slow and this parser runs once for
    // each drawing.
    static const std::regex attribute(R"re(([a-z0-9-]+)="([^"]*)")re");
    // Anchored at the line's start, so an element nested further along a line, such as a clip's
    // rectangle, is not taken for a shape of its own.
    static const std::regex element(R"re(^<(line|rect|polygon|ellipse|text|clipPath)\b)re");
    std::vector<Shape> shapes;
    std::size_t begin = 0;
    while (begin < svg.size()) {
        const std::size_t end = svg.find('\n', begin);
        const std::string line = svg.substr(begin, end - begin);
        // A last line without a newline leaves end at npos; begin then jumps to the size and the
        // loop stops, where end + 1 would wrap to 0 and start again.
        begin = end == std::string::npos ? svg.size() : end + 1;
        // A group's closing tag alone on its line is read as the end of a clip, which gives the
        // unclip entry RecordingSurface would have made.
        if (line == "</g>") {
            shapes.push_back(Shape::of(Shape::Kind::unclip));
            continue;
        }
        std::smatch kind;
        if (!std::regex_search(line, kind, element)) continue;
        std::map<std::string, std::string> a;
        // Only the element's own attributes, not those of a clip's rectangle inside it.
        const std::string head = line.substr(0, line.find('>'));
        for (auto it = std::sregex_iterator(head.begin(), head.end(), attribute);
             it != std::sregex_iterator(); ++it) {
            a[(*it)[1]] = (*it)[2];
        }
        // at() throws when the attribute is missing, so an element written without one of its
        // numbers fails the test instead of being read as 0.
        const auto number = [&](const std::string& name) { return std::stod(a.at(name)); };
        // Takes the pairs of hex digits after the leading "#": "#ff8000" gives 255, 128, 0. Alpha
        // keeps Colour's default unless the element has a fill-opacity.
        const auto colour = [&](const std::string& name) {
            const std::string hex = a.at(name);
            Colour c{static_cast<std::uint8_t>(std::stoi(hex.substr(1, 2), nullptr, 16)),
                     static_cast<std::uint8_t>(std::stoi(hex.substr(3, 2), nullptr, 16)),
                     static_cast<std::uint8_t>(std::stoi(hex.substr(5, 2), nullptr, 16))};
            // Opacity is a fraction in SVG and a byte in Colour: 0.2 * 255 gives 51. Rounding
            // rather than truncating brings back the byte when the written fraction fell slightly
            // short.
            if (a.contains("fill-opacity"))
                c.alpha = static_cast<std::uint8_t>(std::lround(number("fill-opacity") * 255));
            return c;
        };
        // A fresh Shape for each element leaves the fields its kind doesn't use at their defaults,
        // as in RecordingSurface. expectSameShapes compares those fields too.
        Shape shape;
        if (kind[1] == "line") {
            shape.kind = Shape::Kind::line;
            shape.points = {{number("x1"), number("y1")}, {number("x2"), number("y2")}};
            shape.colour = colour("stroke");
            shape.width = number("stroke-width");
            shape.dashed = a.contains("stroke-dasharray");
        } else if (kind[1] == "rect") {
            shape.kind = Shape::Kind::rect;
            shape.box = {number("x"), number("y"), number("width"), number("height")};
            shape.colour = colour("fill");
        } else if (kind[1] == "polygon") {
            shape.kind = Shape::Kind::polygon;
            std::string points = a.at("points");
            // With commas turned into spaces the stream reads plain pairs: "1,2 3,4" becomes "1 2
            // 3 4" and gives the points (1, 2) and (3, 4).
            std::replace(points.begin(), points.end(), ',', ' ');
            std::istringstream in(points);
            for (double x, y; in >> x >> y;) shape.points.push_back({x, y});
            shape.colour = colour("fill");
        } else if (kind[1] == "ellipse") {
            shape.kind = Shape::Kind::ellipse;
            // SVG gives centre and radii, Shape a bounding box: cx 10 with rx 4 becomes left 6 and
            // width 8.
            shape.box = {number("cx") - number("rx"), number("cy") - number("ry"), 2 * number("rx"),
                         2 * number("ry")};
            shape.colour = colour("fill");
        } else if (kind[1] == "text") {
            shape.kind = Shape::Kind::text;
            shape.points = {{number("x"), number("y")}};
            shape.font = {number("font-size"), a.contains("font-weight")};
            // No text-anchor means start, which is SVG's own default. A value other than "end" is
            // taken as middle.
            shape.anchor = !a.contains("text-anchor")     ? Anchor::start
                           : a.at("text-anchor") == "end" ? Anchor::end
                                                          : Anchor::middle;
            shape.colour = colour("fill");
            // The text is taken still escaped, so this comparison suits charts whose texts hold no
            // character that the SVG writes as an entity.
            const std::size_t open = line.find('>') + 1;
            shape.text = line.substr(open, line.rfind("</text>") - open);
        } else {
            shape.kind = Shape::Kind::clip;
            // A clip's place is in the rectangle nested on the same line. Parsing starts at
            // "<rect" so that the clipPath's own attributes stay out of the map.
            const std::string rect = line.substr(line.find("<rect"));
            std::map<std::string, std::string> r;
            for (auto it = std::sregex_iterator(rect.begin(), rect.end(), attribute);
                 it != std::sregex_iterator(); ++it) {
                r[(*it)[1]] = (*it)[2];
            }
            shape.box = {std::stod(r.at("x")), std::stod(r.at("y")), std::stod(r.at("width")),
                         std::stod(r.at("height"))};
        }
        shapes.push_back(shape);
    }
    return shapes;
}

std::string svgOf(std::span<const Chart> charts) {
    std::string svg;
    writeChartSvg(charts, [&svg](std::string_view bytes) { svg += bytes; });
    return svg;
}

void expectNear(Point a, Point b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

// Whether two drawings are the same shapes: kinds, colours, strokes, fonts and texts alike, and
// places within `tolerance`.
void expectSameShapes(const std::vector<Shape>& got, const std::vector<Shape>& expected,
                      double tolerance) {
    // ASSERT leaves only this function, so the caller goes on with its next case. Equal sizes are
    // needed before the loop indexes both vectors by the same k.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE("shape " + std::to_string(k) + ": " + expected[k].text);
        const Shape& g = got[k];
        const Shape& e = expected[k];
        ASSERT_EQ(g.kind, e.kind);
        EXPECT_EQ(g.colour, e.colour);
        EXPECT_NEAR(g.width, e.width, tolerance);
        EXPECT_EQ(g.dashed, e.dashed);
        EXPECT_EQ(g.text, e.text);
        EXPECT_EQ(g.font, e.font);
        EXPECT_EQ(g.anchor, e.anchor);
        ASSERT_EQ(g.points.size(), e.points.size());
        for (std::size_t p = 0; p < g.points.size(); ++p) {
            expectNear(g.points[p], e.points[p], tolerance, "point");
        }
        // Sizes are passed as points to reuse expectNear. For kinds without a box both sides hold
        // the default and the check passes.
        expectNear({g.box.left, g.box.top}, {e.box.left, e.box.top}, tolerance, "corner");
        expectNear({g.box.width, g.box.height}, {e.box.width, e.box.height}, tolerance, "size");
    }
}

TEST(ChartDrawingTest, SvgHoldsExactlyTheShapesDrawn) {
    for (const auto& [name, charts] : std::vector<std::pair<std::string, std::vector<Chart>>>{
             {"two analyses", twoAnalyses()},
             {"many rows", oneChartOf(60)},
             {"empty table", chartsOf(results::Results{})}}) {
        SCOPED_TRACE(name);
        std::vector<Shape> expected = recorded(charts);
        // The tolerance leaves room for a coordinate rounded to two decimals, which is off by at
        // most 0.005.
        expectSameShapes(shapesOfSvg(svgOf(charts)), expected, 0.006);
    }
}

TEST(ChartDrawingTest, SvgIsOneWholeDrawingOfThePicturesSize) {
    const std::vector<Chart> charts = twoAnalyses();
    const Picture picture = pictureOf(charts);
    const std::string svg = svgOf(charts);
    EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    // The viewBox repeats the width and height, so one unit in the drawing is one pixel at the
    // picture's own size.
    EXPECT_NE(svg.find(" width=\"900\" height=\"" + std::to_string(picture.height) +
                       "\" viewBox=\"0 0 900 " + std::to_string(picture.height) + "\""),
              std::string::npos);
    EXPECT_NE(svg.find("<title>Population size N by model</title>"), std::string::npos);
    EXPECT_NE(svg.find(">M(t+1) = 173</text>"), std::string::npos);
    EXPECT_NE(svg.find(">M(t+1) = 50</text>"), std::string::npos);
    // Brackets balance only if those within texts are escaped; a bare "<" in a label would tip the
    // count.
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '<') - std::count(svg.begin(), svg.end(), '>'), 0);
    // The table and listing's own entry point draws the same.
    const std::string listing = fileBytes(BRISEL_TEST_DATA "/two-analyses.txt");
    std::string ofListing;
    writeChartSvg(table::convertListing(listing).table, listing,
                  [&](std::string_view bytes) { ofListing += bytes; });
    EXPECT_EQ(ofListing, svg);
}

// One label holds markup characters, quotes and U+0001. XML 1.0 does not allow that control
// character even as a numeric reference, so U+FFFD has to stand in its place.
TEST(ChartDrawingTest, SvgEscapesMarkupAndCharactersXmlCannotHold) {
    std::vector<Chart> charts{chartOf(
        "Model selection 1", "", {rowOf("<M&o> \"a\"\x01", "", 100.0, 90.0, 110.0, {}, {})}, {})};
    const std::string svg = svgOf(charts);
    EXPECT_NE(svg.find(">&lt;M&amp;o&gt; &quot;a&quot;\uFFFD</text>"), std::string::npos) << svg;
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
}

TEST(ChartDrawingTest, SvgGoesToTheSinkInPiecesAsItIsDrawn) {
    const std::vector<Chart> charts = oneChartOf(20000);
    std::vector<std::size_t> pieces;
    std::size_t total = 0;
    writeChartSvg(charts, [&](std::string_view bytes) {
        pieces.push_back(bytes.size());
        total += bytes.size();
    });
    EXPECT_GT(pieces.size(), 20u);
    // The limit is 80 * 1024 = 81,920 bytes. A writer that gathered the whole drawing and passed
    // it on at once would fail here or at the count of pieces.
    EXPECT_LT(*std::max_element(pieces.begin(), pieces.end()), std::size_t{80} << 10);
    EXPECT_EQ(total, svgOf(charts).size());
}

// What a font narrower or wider than Liberation Sans changes: the label column and the legend's
// columns, nothing else.
TEST(ChartDrawingTest, SameLayoutWhateverTheFontsWidths) {
    const std::vector<Chart> charts = twoAnalyses();
    for (const double factor : {0.8, 1.25}) {
        SCOPED_TRACE(factor);
        // The scaled measure widens or narrows all texts alike, so a place in the plot that
        // depended on a text's width would shift between the two drawings.
        expectSameLayout(charts, sansTextWidth, [factor](std::string_view text, const Font& font) {
            return factor * sansTextWidth(text, font);
        });
    }
}

TEST(ChartDrawingTest, MarksStayInsideTheirPlot) {
    const std::vector<Shape> shapes = recorded(twoAnalyses());
    std::optional<Rect> plot;
    std::size_t marks = 0;
    for (const Shape& shape : shapes) {
        // plot holds a value only between a clip and its unclip. Both are handled before the test
        // below, so shapes outside a plot are skipped.
        if (shape.kind == Shape::Kind::clip) plot = shape.box;
        if (shape.kind == Shape::Kind::unclip) plot.reset();
        if (!plot) continue;
        // A cap or a diamond may stand out of the plot by its own half size only.
        for (const Point& p : shape.points) {
            ++marks;
            EXPECT_GE(p.x, plot->left - 0.01);
            EXPECT_LE(p.x, plot->right() + 0.01);
            EXPECT_GE(p.y, plot->top - 8);
            EXPECT_LE(p.y, plot->bottom() + 8);
        }
    }
    // Counts the points checked, so the test can't pass by finding no clipped shapes. Rectangles
    // and ellipses have no points and are not counted.
    EXPECT_GT(marks, 40u);
    EXPECT_EQ(countOf(shapes, Shape::Kind::clip), countOf(shapes, Shape::Kind::unclip));
}

TEST(ChartDrawingTest, OnlyTheRowsInViewAreDrawn) {
    const std::vector<Chart> charts = oneChartOf(100000);
    const std::vector<Shape> all = recorded(charts);
    // The bound is one below the number of rows; row 3 is the one that oneChartOf flags.
    EXPECT_GE(countOf(all, Shape::Kind::ellipse), 99999u);
    struct Case {
        const char* name;
        double top;
        double visible;
    };
    // The tops reckon with 100,000 rows of 18 each, 1,800,000 in all. The last view starts 300
    // above that end and reaches past it.
    for (const Case c : {Case{"top of the chart", 0, 600}, Case{"middle", 900000, 600},
                         Case{"bottom", 1800000 - 300, 600}}) {
        SCOPED_TRACE(c.name);
        Frame frame;
        frame.top = c.top;
        frame.visible = c.visible;
        const std::vector<Shape> shown = recorded(charts, frame);
        std::size_t labels = 0;
        for (const Shape& shape : shown) {
            // Texts anchored at their end are the row labels, so counting them counts the rows
            // drawn.
            if (shape.kind != Shape::Kind::text || shape.anchor != Anchor::end) continue;
            ++labels;
            EXPECT_GE(shape.points[0].y, c.top - 2 * Layout::compactRowPixels);
            EXPECT_LE(shape.points[0].y, c.top + c.visible + 2 * Layout::compactRowPixels);
        }
        EXPECT_GT(labels, 0u);
        // Rows cut by the view's edges may be drawn as well, hence the 4 extra. At 18 a row, 600 /
        // 18 truncates to 33, which allows 37 labels.
        EXPECT_LE(labels, static_cast<std::size_t>(c.visible / Layout::compactRowPixels) + 4);
    }
}

TEST(ChartDrawingTest, ATallerFrameGivesTheRowsMoreRoom) {
    const std::vector<Chart> charts = oneChartOf(5);
    const Picture picture = pictureOf(charts);
    const auto labelRows = [](const std::vector<Shape>& shapes) {
        std::vector<double> y;
        for (const Shape& shape : shapes)
            if (shape.kind == Shape::Kind::text && shape.anchor == Anchor::end)
                y.push_back(shape.points[0].y);
        return y;
    };
    const std::vector<double> natural = labelRows(recorded(charts));
    Frame tall;
    tall.height = picture.height + 500;
    const std::vector<Shape> tallShapes = recorded(charts, tall);
    const std::vector<double> roomy = labelRows(tallShapes);
    ASSERT_EQ(natural.size(), 5u);
    ASSERT_EQ(roomy.size(), 5u);
    EXPECT_NEAR(natural[1] - natural[0], Layout::roomyRowPixels, 1e-9);
    // The 500 added to the height is shared evenly by the five rows, 100 each.
    EXPECT_NEAR(roomy[1] - roomy[0], Layout::roomyRowPixels + 100, 1e-9);
    // The ground fills the frame, and the legend's last text stands inside it.
    EXPECT_EQ(tallShapes.front().box.height, tall.height);
    EXPECT_LT(tallShapes.back().points[0].y, tall.height);
    // The legend moves down with the frame's bottom edge; if it kept its natural place, its last
    // text would end up far above this band.
    EXPECT_GT(tallShapes.back().points[0].y, tall.height - Layout::legendPixels);
}

TEST(ChartDrawingTest, SansWidths) {
    struct Case {
        const char* name;
        std::string text;
        Font font;
        double expected;
    };
    // Widths are in thousandths of the font size: "M(o)" at 13 is (833 + 333 + 556 + 333) * 13 /
    // 1000 = 26.715. A lone lead byte of a UTF-8 sequence counts 556, the same as "é".
    const Case cases[] = {
        {"empty", "", {13, false}, 0},
        {"model", "M(o)", {13, false}, (833 + 333 + 556 + 333) * 13 / 1000.0},
        {"bold is wider", "bo", {10, true}, (611 + 611) / 100.0},
        {"Latin-1 from UTF-8", "\xC3\xA9", {10, false}, 5.56},
        {"ellipsis", "\u2026", {10, false}, 10},
        {"square East Asian", "\xE6\xB9\x96", {10, false}, 10},
        {"broken UTF-8 counts a letter", "\xC3", {10, false}, 5.56},
        {"control character takes no room", "\x01", {10, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(sansTextWidth(c.text, c.font), c.expected, 1e-9);
    }
}

}  // namespace
}  // namespace brisel::chart
