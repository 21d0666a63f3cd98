// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace brisel::chart
