/*
 * Converts between logical window placement and physical pixels per monitor. It finds the monitor
 * nearest a point, reads its effective DPI, scales logical coordinates to physical ones, and maps
 * those back into Qt's per-screen device-independent space.
 */
#include "window_layer/monitor.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>
#include <limits>

namespace halvane::host {

namespace {

constexpr int kDefaultDpi = 96;

int DistanceSquared(const QRect& rect, QPoint point) {
    // The gap is zero inside the rectangle. Otherwise it is the distance to the nearest edge on
    // each axis: point (-30,10) against a rect from (0,0) gives dx 30 and dy 0, so 900.
    const int dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const int dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return dx * dx + dy * dy;
}

// static_cast truncates towards zero, so -1.5 becomes -1 rather than -2.
int Truncated(double value) { return static_cast<int>(value); }

}  // namespace

int MonitorDpi(const QScreen* screen) {
    if (screen == nullptr) {
        return kDefaultDpi;
    }
    // A logical DPI of 96 at ratio 1.25 gives 120.
    return qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
}

QScreen* NearestScreen(QPoint point) {
    QScreen* nearest = nullptr;
    int best = std::numeric_limits<int>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const int distance = DistanceSquared(screen->geometry(), point);
        // Strict less keeps the first of equally near screens, so a point inside two overlapping
        // screens goes to the earlier one in Qt's list.
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

QRect ScaleToMonitor(QPoint origin, QSize size, int dpi) {
    const double scale = static_cast<double>(dpi) / kDefaultDpi;
    return {Truncated(origin.x() * scale), Truncated(origin.y() * scale),
            Truncated(size.width() * scale), Truncated(size.height() * scale)};
}

QRect PhysicalToDeviceIndependent(const QRect& physical, const QScreen* screen) {
    if (screen == nullptr) {
        return physical;
    }
    const double ratio = screen->devicePixelRatio();
    const QPoint screen_origin = screen->geometry().topLeft();
    const QPointF offset = QPointF(physical.topLeft() - screen_origin) / ratio;
    return {screen_origin + offset.toPoint(),
            QSize(qRound(physical.width() / ratio), qRound(physical.height() / ratio))};
}

}  // namespace halvane::host
