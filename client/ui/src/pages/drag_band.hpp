#pragma once

#include <QPointF>
#include <QtGlobal>

namespace halvane::ui {

// The band across the top of the main screen by which the frameless window is dragged.
inline constexpr qreal kDragBandHeight = 80;
// The strips at either end hold the settings button and the window buttons: 12 of margin, 38 of
// button and 6 to spare.
inline constexpr qreal kDragBandSideStrip = 12 + 38 + 6;

// Whether a press at `point` (window coordinates) starts a drag of the window; the side strips are
// measured inside the window's safe-area insets.
bool dragBandStartsDrag(QPointF point, qreal windowWidth, qreal leftInset = 0, qreal rightInset = 0);

}  // namespace halvane::ui
