// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractScrollArea>
#include <span>

#include "resultsview/chart.h"
#include "resultsview/chart_drawing.h"
#include "resultsview/chart_surface.h"

namespace brisel::qt {

/// The chart on screen: the picture of the charts given, as wide as the view, its rows
/// stretched to fill the view's height and never lower than readable
/// (brisel::chart::Picture::smallestHeight), scrolling when the view is lower. Only the rows in
/// view are drawn.
class ChartView : public QAbstractScrollArea {
public:
    explicit ChartView(QWidget* parent = nullptr);

    /// Shows the picture of `charts`, which stay the caller's and must live until the next
    /// call (or the view's end); an empty span shows nothing. Scrolls to the top.
    void showCharts(std::span<const brisel::chart::Chart> charts);
    /// The charts shown.
    std::span<const brisel::chart::Chart> charts() const { return m_charts; }

    /// Where the view draws its picture now: its width, its height and the part scrolled to.
    brisel::chart::Frame frame() const;
    /// Draws on `surface` what the view shows now, in chart pixels from the picture's top, as
    /// its painting does on the screen.
    void drawOn(brisel::chart::Surface& surface) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();

    std::span<const brisel::chart::Chart> m_charts;
    int m_smallestHeight = 0;
    int m_height = 0;
};

}  // namespace brisel::qt
