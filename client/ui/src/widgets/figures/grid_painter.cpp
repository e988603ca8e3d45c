/*
 * Paints the background grid as one-pixel vertical and horizontal lines at a fixed spacing from 0
 * on each axis. A repaint is asked for only when the size changes or when spacing or colour change
 * through lookChanged.
 */
#include "widgets/figures/grid_painter.hpp"

#include <QPainter>
#include <cmath>

namespace halvane::ui {

std::vector<double> gridLinePositions(double extent, double spacing) {
    std::vector<double> positions;
    // A zero, negative or NaN spacing returns no lines; a zero spacing would otherwise never end
    // the loop below.
    if (!std::isfinite(extent) || !(spacing > 0)) {
        return positions;
    }
    // Positions build up by repeated addition. For example, extent 120 and spacing 50 give 0, 50
    // and 100, while extent 100 also includes the far edge at 100.
    for (double at = 0; at <= extent; at += spacing) {
        positions.push_back(at);
    }
    return positions;
}

GridPainter::GridPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &GridPainter::lookChanged, this, [this] { update(); });
}

void GridPainter::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
    }
}

void GridPainter::paint(QPainter* painter) {
    painter->setPen(QPen(color_, 1));
    for (double x : gridLinePositions(width(), spacing_)) {
        painter->drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (double y : gridLinePositions(height(), spacing_)) {
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

}  // namespace halvane::ui
