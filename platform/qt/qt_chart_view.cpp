// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_chart_view.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "qt_chart.h"

namespace brisel::qt {

namespace chart = brisel::chart;

ChartView::ChartView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // Qt does not clear the viewport before painting, so paintEvent must cover all of it, even
    // when there are no charts.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartView::showCharts(std::span<const chart::Chart> charts) {
    m_charts = charts;
    const chart::Picture picture = chart::pictureOf(charts);
    m_smallestHeight = charts.empty() ? 0 : picture.smallestHeight;
    m_height = charts.empty() ? 0 : picture.height;
    // Reads m_smallestHeight, so it comes after the heights are set. The update() below is still
    // needed, as a bar already at 0 triggers no repaint.
    updateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

chart::Frame ChartView::frame() const {
    chart::Frame frame;
    const QSize view = viewport()->size();
    frame.width = view.width();
    // With a smallest height of 800, a view 500 high gets a picture of 800 to scroll through, and
    // a view 1000 high gets one of 1000.
    frame.height = std::max(view.height(), m_smallestHeight);
    frame.top = verticalScrollBar()->value();
    frame.visible = view.height();
    return frame;
}

void ChartView::drawOn(chart::Surface& surface) const {
    if (m_charts.empty()) return;
    chart::drawPicture(surface, m_charts, frame());
}

QSize ChartView::sizeHint() const { return {chart::Layout::width / 2, std::min(m_height, 600)}; }

void ChartView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    if (m_charts.empty()) return;
    // drawOn works from the picture's top, so the painter is moved up by the part scrolled past.
    painter.translate(0, -verticalScrollBar()->value());
    ChartSurface surface(painter);
    drawOn(surface);
}

void ChartView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void ChartView::scrollContentsBy(int, int) { viewport()->update(); }

void ChartView::updateScrollBar() {
    const int view = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // For a smallest height of 800 and a view of 500 the bar runs from 0 to 300; a view of 800 or
    // more leaves nothing to scroll.
    bar->setRange(0, std::max(0, m_smallestHeight - view));
    bar->setPageStep(std::max(1, view));
    bar->setSingleStep(chart::Layout::compactRowPixels * 3);
}

}  // namespace brisel::qt
