// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "resultsview/chart_drawing.h"
#include "resultsview/chart_surface.h"
#include "resultsview/svg_surface.h"

namespace brisel::chart {

/// One primitive as a surface was asked to draw it.
struct Shape {
    enum class Kind { line, rect, polygon, ellipse, text, clip, unclip };
    Kind kind = Kind::line;
    std::vector<Point> points;  ///< a line's ends, a polygon's corners, a text's anchor point
    Rect box;                   ///< a rectangle, an ellipse's box, a clip
    Colour colour;
    double width = 0;  ///< a line's
    bool dashed = false;
    std::string text;
    Font font;
    Anchor anchor = Anchor::start;
    bool operator==(const Shape&) const = default;
    static Shape of(Kind kind) {
        Shape shape;
        shape.kind = kind;
        return shape;
    }
};

/// A surface that keeps what it is asked to draw, and measures texts as `measure` says (by
/// default as the SVG surface does).
class RecordingSurface final : public Surface {
public:
    using Measure = std::function<double(std::string_view, const Font&)>;
    explicit RecordingSurface(Measure measure = sansTextWidth) : m_measure(std::move(measure)) {}

    std::vector<Shape> shapes;

    double textWidth(std::string_view text, const Font& font) override {
        return m_measure(text, font);
    }
    void line(Point from, Point to, const Stroke& stroke) override {
        Shape shape = Shape::of(Shape::Kind::line);
        shape.points = {from, to};
        shape.colour = stroke.colour;
        shape.width = stroke.width;
        shape.dashed = stroke.dashed;
        shapes.push_back(shape);
    }
    void fillRect(const Rect& rect, Colour colour) override {
        Shape shape = Shape::of(Shape::Kind::rect);
        shape.box = rect;
        shape.colour = colour;
        shapes.push_back(shape);
    }
    void fillPolygon(std::span<const Point> corners, Colour colour) override {
        Shape shape = Shape::of(Shape::Kind::polygon);
        shape.points.assign(corners.begin(), corners.end());
        shape.colour = colour;
        shapes.push_back(shape);
    }
    void fillEllipse(const Rect& box, Colour colour) override {
        Shape shape = Shape::of(Shape::Kind::ellipse);
        shape.box = box;
        shape.colour = colour;
        shapes.push_back(shape);
    }
    void text(Point at, Anchor anchor, std::string_view text, const Font& font,
              Colour colour) override {
        Shape shape = Shape::of(Shape::Kind::text);
        shape.points = {at};
        shape.anchor = anchor;
        shape.text = text;
        shape.font = font;
        shape.colour = colour;
        shapes.push_back(shape);
    }
    void clip(const Rect& rect) override {
        Shape shape = Shape::of(Shape::Kind::clip);
        shape.box = rect;
        shapes.push_back(shape);
    }
    void unclip() override { shapes.push_back(Shape::of(Shape::Kind::unclip)); }

private:
    Measure m_measure;
};

/// Checks that `charts` drawn with texts measured as `measure` and as `other` say give the same
/// shapes, with the same texts, colours and heights, and that their places along the value axis
/// are the same parts of the plots' widths: only the label column (and the legend's columns)
/// follows the fonts' widths. Returns the two label columns' widths.
inline std::pair<double, double> expectSameLayout(std::span<const Chart> charts,
                                                  const RecordingSurface::Measure& measure,
                                                  const RecordingSurface::Measure& other) {
    RecordingSurface first(measure);
    RecordingSurface second(other);
    drawPicture(first, charts);
    drawPicture(second, charts);
    const double firstLeft = labelColumnWidth(first, charts);
    const double secondLeft = labelColumnWidth(second, charts);
    const double right = Layout::width - 28;
    const auto part = [&](double x, double left) { return (x - left) / (right - left); };
    const std::vector<Shape>& a = first.shapes;
    const std::vector<Shape>& b = second.shapes;
    EXPECT_EQ(a.size(), b.size());
    bool inPlot = false;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
        SCOPED_TRACE("shape " + std::to_string(k) + " " + a[k].text);
        EXPECT_EQ(a[k].kind, b[k].kind);
        EXPECT_EQ(a[k].text, b[k].text);
        EXPECT_EQ(a[k].colour, b[k].colour);
        EXPECT_EQ(a[k].anchor, b[k].anchor);
        EXPECT_EQ(a[k].points.size(), b[k].points.size());
        if (a[k].kind != b[k].kind || a[k].points.size() != b[k].points.size()) return {};
        for (std::size_t p = 0; p < a[k].points.size(); ++p) {
            EXPECT_NEAR(a[k].points[p].y, b[k].points[p].y, 1e-9);
        }
        EXPECT_NEAR(a[k].box.top, b[k].box.top, 1e-9);
        EXPECT_NEAR(a[k].box.height, b[k].box.height, 1e-9);
        if (a[k].kind == Shape::Kind::clip) inPlot = true;
        if (a[k].kind == Shape::Kind::unclip) inPlot = false;
        // The marks' places along the value axis, their sizes aside.
        const auto centre = [](const Shape& s) {
            double x = s.box.left + s.box.width / 2;
            if (!s.points.empty()) {
                x = 0;
                for (const Point& p : s.points) x += p.x / static_cast<double>(s.points.size());
            }
            return x;
        };
        const bool diagonal = a[k].kind == Shape::Kind::line &&
                              a[k].points[0].x != a[k].points[1].x &&
                              a[k].points[0].y != a[k].points[1].y;
        if (inPlot && !diagonal) {
            EXPECT_NEAR(part(centre(a[k]), firstLeft), part(centre(b[k]), secondLeft), 1e-9);
        }
        // Row labels end one gap left of the plot.
        if (a[k].kind == Shape::Kind::text && a[k].anchor == Anchor::end) {
            EXPECT_NEAR(a[k].points[0].x, firstLeft - 10, 1e-9);
            EXPECT_NEAR(b[k].points[0].x, secondLeft - 10, 1e-9);
        }
    }
    return {firstLeft, secondLeft};
}

}  // namespace brisel::chart
