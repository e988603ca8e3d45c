/*
 * Carries out the user interface's window requests on the host's Quick window, held through a
 * QPointer so that each call fails once the window is destroyed. States change by setting one flag
 * at a time, and an event filter on the window checks every resize against the size rules,
 * correcting it with a queued second resize. A size set through setSize passes that check once.
 */
#include "plugins/window_plugin.hpp"

#include <QQuickWindow>
#include <QResizeEvent>
#include <QScreen>
#include <cmath>

#include "plugins/display_lookup.hpp"
#include "ui_engine/plugin_registrar.hpp"

namespace halvane::host {

namespace {

// toSize rounds each side to the nearest whole number.
QSize WholePixels(const QSizeF& size) { return size.toSize(); }

}  // namespace

WindowPlugin::WindowPlugin(QQuickWindow& window) : window_(&window) { window.installEventFilter(this); }

bool WindowPlugin::ensureInitialized() const { return !window_.isNull(); }

bool WindowPlugin::waitUntilReadyToShow() const { return !window_.isNull(); }

bool WindowPlugin::setTitleBarStyle(const QString& style, bool windowButtonVisibility) {
    Q_UNUSED(windowButtonVisibility);
    if (!window_) {
        return false;
    }
    if (style == QLatin1String("hidden")) {
        window_->setFlag(Qt::FramelessWindowHint, true);
        return true;
    }
    if (style == QLatin1String("normal")) {
        window_->setFlag(Qt::FramelessWindowHint, false);
        return true;
    }
    // Any other style is refused and leaves the window's flags as they are.
    return false;
}

bool WindowPlugin::isFullScreen() const { return window_ && window_->windowStates().testFlag(Qt::WindowFullScreen); }

bool WindowPlugin::setFullScreen(bool fullScreen) { return SetStateFlag(Qt::WindowFullScreen, fullScreen); }

bool WindowPlugin::isMaximized() const { return window_ && window_->windowStates().testFlag(Qt::WindowMaximized); }

bool WindowPlugin::unmaximize() { return SetStateFlag(Qt::WindowMaximized, false); }

bool WindowPlugin::isMinimized() const { return window_ && window_->windowStates().testFlag(Qt::WindowMinimized); }

bool WindowPlugin::restore() { return SetStateFlag(Qt::WindowMinimized, false); }

QSizeF WindowPlugin::getSize() const { return window_ ? QSizeF(window_->size()) : QSizeF(); }

bool WindowPlugin::setSize(const QSizeF& size) {
    if (!window_ || size.isEmpty()) {
        return false;
    }
    // Stored before the resize, so that the filter recognises the resulting event whenever it is
    // delivered.
    asked_size_ = WholePixels(size);
    window_->resize(*asked_size_);
    return true;
}

QRectF WindowPlugin::getBounds() const { return window_ ? QRectF(window_->geometry()) : QRectF(); }

bool WindowPlugin::setBounds(const QRectF& bounds) {
    if (!window_ || bounds.isEmpty()) {
        return false;
    }
    // setGeometry places the client area, whereas setPosition below moves the outer frame.
    window_->setGeometry(bounds.toRect());
    return true;
}

bool WindowPlugin::setPosition(const QPointF& position) {
    if (!window_) {
        return false;
    }
    window_->setFramePosition(position.toPoint());
    return true;
}

bool WindowPlugin::center() {
    const QScreen* display = DisplayUnderCursor();
    if (!window_ || display == nullptr) {
        return false;
    }
    // The frame is centred, not the client area, so the title bar and borders count.
    QRect frame = window_->frameGeometry();
    frame.moveCenter(display->availableGeometry().center());
    window_->setFramePosition(frame.topLeft());
    return true;
}

bool WindowPlugin::setBackgroundColor(const QColor& color) {
    if (!window_ || !color.isValid()) {
        return false;
    }
    window_->setColor(color);
    return true;
}

bool WindowPlugin::setSkipTaskbar(bool skip) {
    if (!window_) {
        return false;
    }
    // Only the window type bits are swapped, Tool or plain Window; other flags such as frameless
    // are kept.
    const Qt::WindowFlags others = window_->flags() & ~Qt::WindowType_Mask;
    window_->setFlags(others | (skip ? Qt::Tool : Qt::Window));
    return true;
}

bool WindowPlugin::show() {
    if (!window_) {
        return false;
    }
    // Keeps the window's state: showing is not restoring.
    window_->setVisible(true);
    return true;
}

bool WindowPlugin::focus() {
    if (!window_) {
        return false;
    }
    window_->raise();
    window_->requestActivate();
    return true;
}

bool WindowPlugin::minimize() {
    if (!window_) {
        return false;
    }
    window_->showMinimized();
    return true;
}

bool WindowPlugin::close() { return window_ && window_->close(); }

bool WindowPlugin::startDragging() { return window_ && window_->startSystemMove(); }

bool WindowPlugin::setAspectRatio(double aspectRatio) {
    // Negative, infinite and NaN ratios are refused; 0 is accepted and turns the ratio off.
    if (!window_ || !std::isfinite(aspectRatio) || aspectRatio < 0) {
        return false;
    }
    constraints_.aspect_ratio = aspectRatio;
    return true;
}

bool WindowPlugin::setMinimumSize(const QSizeF& size) {
    if (!window_ || size.isEmpty()) {
        return false;
    }
    constraints_.minimum = WholePixels(size);
    // The window manager keeps the user from dragging below it; the resize check below covers
    // window managers that do not.
    window_->setMinimumSize(constraints_.minimum);
    const QSize current = window_->size();
    // Only a window already smaller than the new minimum is resized; with current as both sizes
    // the width leads when the ratio applies.
    if (current.width() < constraints_.minimum.width() || current.height() < constraints_.minimum.height()) {
        window_->resize(ConstrainSize(current, current, constraints_));
    }
    return true;
}

bool WindowPlugin::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the window is being destroyed it is no QQuickWindow any more.
    if (event->type() == QEvent::Resize && watched == window_) {
        const auto* resize = static_cast<const QResizeEvent*>(event);
        // The optional equals a QSize only while it holds that size. The asked size passes once,
        // unchecked, and is then forgotten, so later resizes are constrained again.
        if (resize->size() == asked_size_) {
            asked_size_.reset();
            return false;
        }
        // Example: ratio 2, previous 800x400, dragged to 900x420; the width moved more, so allowed
        // is 900x450 and a second resize follows.
        const QSize allowed = ConstrainSize(resize->size(), resize->oldSize(), constraints_);
        if (allowed != resize->size()) {
            // Corrected once Qt has finished with this resize.
            QMetaObject::invokeMethod(
                this, [this, allowed] {
                    if (window_) {
                        window_->resize(allowed);
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

bool WindowPlugin::SetStateFlag(Qt::WindowState state, bool on) {
    if (!window_) {
        return false;
    }
    // The whole state set is read so that changing one flag keeps the others, such as maximized
    // while leaving full screen.
    Qt::WindowStates states = window_->windowStates();
    states.setFlag(state, on);
    window_->setWindowStates(states);
    return true;
}

void RegisterWindowPlugin(const PluginRegistrar& registrar) {
    // Binds the plug-in to the registrar's view window; the constructor installs the resize filter
    // on it.
    registrar.Register(new WindowPlugin(registrar.view_window()));
}

}  // namespace halvane::host
