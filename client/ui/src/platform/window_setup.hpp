#pragma once

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTimer>

class QQmlEngine;

namespace halvane::ui {

// How the window is prepared at start.
struct WindowOptions {
    QSizeF size{482.4, 763.1999999999999};
    QColor backgroundColor{0, 0, 0, 0};
    bool skipTaskbar = false;
    QString titleBarStyle = QStringLiteral("hidden");
    bool windowButtonVisibility = true;
    double aspectRatio = 0.63;
    QSizeF minimumSize{315, 500};
};

// Prepares the window through the window plug-in (centred with the screen plug-in's help), shows
// it soon after without waiting, and sets the aspect ratio and minimum size. A failure anywhere
// ends the set-up with one debug line; start-up goes on either way. Returns the pending show (null
// when none was scheduled): deleting it calls the show off, as a start that fails must.
QPointer<QTimer> setUpWindow(QQmlEngine& engine, const WindowOptions& options = {});

}  // namespace halvane::ui
