#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;

namespace halvane::host {

// The DPI that a monitor is driven at, 96 at 100 %: Qt reports its logical DPI per
// device-independent pixel, so the scaling factor brings it back to physical pixels.
int MonitorDpi(const QScreen* screen);

// The monitor that holds the point, else the one nearest to it; null without any monitor.
QScreen* NearestScreen(QPoint point);

// Where a window with the given logical origin and size goes on a monitor of the given DPI, in
// physical pixels, each product truncated towards zero.
QRect ScaleToMonitor(QPoint origin, QSize size, int dpi);

// A rectangle in physical pixels on the screen, in Qt's device-independent pixels. Qt keeps each
// screen's origin in physical pixels and scales only the distances from it.
QRect PhysicalToDeviceIndependent(const QRect& physical, const QScreen* screen);

}  // namespace halvane::host
