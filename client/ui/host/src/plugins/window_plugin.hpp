#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "plugins/window_constraints.hpp"

class QQuickWindow;

namespace halvane::host {

class PluginRegistrar;

// Window management for the user interface: the main window's size, place, title bar, state
// and size rules. Sizes and positions are in Qt's device-independent pixels. Every operation
// returns false (queries: a neutral value) once the window is gone, which the user interface
// treats as a failed call.
class WindowPlugin final : public QObject {
    Q_OBJECT

public:
    explicit WindowPlugin(QQuickWindow& window);

    // The host creates the window before it registers the plug-in, so both are true while the
    // window exists.
    Q_INVOKABLE bool ensureInitialized() const;
    Q_INVOKABLE bool waitUntilReadyToShow() const;

    // "hidden" removes the system's title bar and frame, "normal" brings them back. Window buttons
    // are drawn by the system only in its title bar, so without one there are none to show.
    Q_INVOKABLE bool setTitleBarStyle(const QString& style, bool windowButtonVisibility);

    Q_INVOKABLE bool isFullScreen() const;
    Q_INVOKABLE bool setFullScreen(bool fullScreen);
    Q_INVOKABLE bool isMaximized() const;
    Q_INVOKABLE bool unmaximize();
    Q_INVOKABLE bool isMinimized() const;
    Q_INVOKABLE bool restore();

    Q_INVOKABLE QSizeF getSize() const;
    Q_INVOKABLE bool setSize(const QSizeF& size);
    Q_INVOKABLE QRectF getBounds() const;
    Q_INVOKABLE bool setBounds(const QRectF& bounds);
    // Moves the window's outer top-left corner to `position`, in logical desktop pixels.
    Q_INVOKABLE bool setPosition(const QPointF& position);
    // Centres the window in the visible area of the display under the mouse pointer.
    Q_INVOKABLE bool center();

    Q_INVOKABLE bool setBackgroundColor(const QColor& color);
    // A window left out of the task bar is a tool window to the desktop.
    Q_INVOKABLE bool setSkipTaskbar(bool skip);

    Q_INVOKABLE bool show();
    Q_INVOKABLE bool focus();
    Q_INVOKABLE bool minimize();
    Q_INVOKABLE bool close();
    // Lets the user move the window with the pointer that is pressed now.
    Q_INVOKABLE bool startDragging();

    // Width to height, kept from the next resize on; 0 turns it off.
    Q_INVOKABLE bool setAspectRatio(double aspectRatio);
    Q_INVOKABLE bool setMinimumSize(const QSizeF& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SetStateFlag(Qt::WindowState state, bool on);

    QPointer<QQuickWindow> window_;
    SizeConstraints constraints_;
    // The size that setSize asked for, until the window has reached it: the user interface chose
    // it, so the size rules leave it alone even when their own setting arrives first.
    std::optional<QSize> asked_size_;
};

void RegisterWindowPlugin(const PluginRegistrar& registrar);

}  // namespace halvane::host
