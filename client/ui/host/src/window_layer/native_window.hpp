#pragma once

#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class QQuickWindow;
class QWindow;

namespace halvane::host {

// A top-level window for the UI engine to draw into: not yet shown, not yet created on the
// platform, at the given device-independent geometry. Its surface has an alpha channel, so that
// the user interface can make its background transparent later.
std::unique_ptr<QQuickWindow> NewTopLevelWindow(const QString& title, const QRect& geometry);

// Creates the platform's window for it, still hidden; false when the platform refuses.
bool CreatePlatformWindow(QWindow& window);

// The dark-title-bar attribute of a top-level window. On X11 it is the theme variant that the
// window manager draws the frame in; elsewhere the window only keeps the value.
void SetDarkTitleBar(QWindow& window, bool dark);
std::optional<bool> DarkTitleBar(const QWindow& window);

}  // namespace halvane::host
