/*
 * Works out where the background circles sit at each animation tick and hands them to QML only
 * when some circle has visibly moved. The repeating controller's valueChanged drives move(false),
 * and width or height changes drive move(true) so a resize always yields a frame. setShown pauses
 * the controller, so no ticks arrive while nothing shows the circles. QML reads the last published
 * boxes through boxes().
 */
#include "widgets/figures/floating_shapes_state.hpp"

#include <cmath>
#include <numbers>

namespace halvane::ui {

std::vector<QRectF> floatingShapeBoxes(double t, const QSizeF& size) {
    // A NaN or infinite side yields no boxes; move then sees a change of count and publishes the
    // empty list.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) {
        return {};
    }
    std::vector<QRectF> boxes;
    for (const FloatingShape& shape : kFloatingShapes) {
        // t runs 0 to 1 per lap. For example, at t = 0.25 the first circle (phase 0) has angle
        // pi/2. On a 1000 x 500 area its box starts at x = 120 + 18 = 138 and y = 90 + 0 = 90.
        const double angle = t * 2 * std::numbers::pi + shape.phase;
        boxes.emplace_back(shape.left * size.width() + std::sin(angle) * shape.amp,
                           shape.top * size.height() + std::cos(angle) * shape.amp / 2, shape.size, shape.size);
    }
    return boxes;
}

FloatingShapesState::FloatingShapesState(QObject* parent)
    : QObject(parent), _ctrl(kDuration, FigureController::Repeat::Forever) {
    connect(&_ctrl, &FigureController::valueChanged, this, [this] { move(false); });
}

void FloatingShapesState::setWidth(double width) {
    if (width != width_) {
        width_ = width;
        move(true);
    }
}

void FloatingShapesState::setHeight(double height) {
    if (height != height_) {
        height_ = height;
        move(true);
    }
}

void FloatingShapesState::setShown(bool shown) {
    onScreen_ = shown;
    _ctrl.setPaused(!shown);
}

void FloatingShapesState::move(bool always) {
    std::vector<QRectF> next = floatingShapeBoxes(_ctrl.value(), QSizeF(width_, height_));
    // A change in the number of boxes counts as a move, which also keeps the loop below from
    // indexing past the end of shown_.
    bool moved = always || next.size() != shown_.size();
    for (std::size_t i = 0; !moved && i < next.size(); ++i) {
        // shown_ keeps the older boxes until one coordinate differs by half a pixel or more. Slow
        // drift therefore builds up against the last published frame until it crosses the
        // threshold, rather than being lost tick by tick.
        moved = std::abs(next[i].x() - shown_[i].x()) >= 0.5 || std::abs(next[i].y() - shown_[i].y()) >= 0.5;
    }
    if (moved) {
        shown_ = std::move(next);
        emit frameChanged();
    }
}

QVariantList FloatingShapesState::boxes() const {
    QVariantList boxes;
    for (const QRectF& box : shown_) {
        boxes.append(box);
    }
    return boxes;
}

}  // namespace halvane::ui
