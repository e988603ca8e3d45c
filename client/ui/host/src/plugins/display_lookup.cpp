/*
 * Chooses the display that the user interface works on and describes a display as a map of its
 * visible area and scale factor.
 */
#include "plugins/display_lookup.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSizeF>

namespace halvane::host {

QScreen* DisplayUnderCursor() {
    // screenAt gives null when the pointer lies on no display.
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

QVariantMap DisplayRecord(const QScreen& screen) {
    const QRect visible = screen.availableGeometry();
    return {
        {QStringLiteral("visiblePosition"), QPointF(visible.topLeft())},
        {QStringLiteral("visibleSize"), QSizeF(visible.size())},
        {QStringLiteral("scaleFactor"), screen.devicePixelRatio()},
    };
}

}  // namespace halvane::host
