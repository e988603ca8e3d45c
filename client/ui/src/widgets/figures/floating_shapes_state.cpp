#include "widgets/figures/floating_shapes_state.hpp"

#include <cmath>
#include <numbers>

namespace halvane::ui {

std::vector<QRectF> floatingShapeBoxes(double t, const QSizeF& size) {
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) {
        return {};
    }
    std::vector<QRectF> boxes;
    for (const FloatingShape& shape : kFloatingShapes) {
        const double angle = t * 2 * std::numbers::pi + shape.phase;
        boxes.emplace_back(shape.left * size.width() + std::sin(angle) * shape.amp,
                           shape.top * size.height() + std::cos(angle) * shape.amp / 2, shape.size, shape.size);
    }
    return boxes;
}

FloatingShapesState::FloatingShapesState(QObject* parent)
    : QObject(parent), _ctrl(kDuration, FigureController::Repeat::Forever) {
    connect(&_ctrl, &FigureController::valueChanged, this, &FloatingShapesState::frameChanged);
}

QVariantList FloatingShapesState::boxes() const {
    QVariantList boxes;
    for (const QRectF& box : floatingShapeBoxes(_ctrl.value(), QSizeF(width_, height_))) {
        boxes.append(box);
    }
    return boxes;
}

}  // namespace halvane::ui
