#pragma once

#include <QPointF>
#include <QVariantMap>

class QScreen;

namespace halvane::host {

// The display that holds the mouse pointer, the primary display when none does.
QScreen* DisplayUnderCursor();

// A display as the user interface reads it: the visible area (without panels and docks) and the
// scale factor, in Qt's device-independent pixels.
QVariantMap DisplayRecord(const QScreen& screen);

}  // namespace halvane::host
