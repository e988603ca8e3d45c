/*
 * Decides whether a press starts a window drag: with width 800 and no insets, y 0–79 and x 56–744
 * qualify.
 */
#include "pages/drag_band.hpp"

namespace halvane::ui {

bool dragBandStartsDrag(QPointF point, qreal windowWidth, qreal leftInset, qreal rightInset) {
    if (point.y() < 0 || point.y() >= kDragBandHeight) {
        return false;
    }
    return point.x() >= leftInset + kDragBandSideStrip && point.x() <= windowWidth - rightInset - kDragBandSideStrip;
}

}  // namespace halvane::ui
