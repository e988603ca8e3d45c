/*
 * Prepares the desktop window at start-up through the window and screen plug-ins found on the QML
 * engine, then shows it once the event loop runs. setUpWindow finds both plug-ins and runs
 * readyToShow's fixed chain: initialise, title bar, leave special states, size, centre, colour and
 * taskbar. It then schedules a zero-delay single-shot timer that restores, shows and focuses the
 * window, and finally sets the aspect ratio and minimum size. Each Step is a std::expected, and
 * the first failure ends its chain and is logged once by reportFailure.
 */
#include "platform/window_setup.hpp"

#include <QDebug>
#include <QPointF>
#include <QQmlEngine>
#include <QRectF>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include "platform/plugin_access.hpp"

namespace halvane::ui {

namespace {

using Step = std::expected<void, QString>;

void reportFailure(const QString& failure) {
    qDebug().noquote() << QStringLiteral("Window manager initialization failed: ") + failure;
}

QRectF visibleArea(const QVariantMap& display) {
    return QRectF(display.value(QStringLiteral("visiblePosition")).toPointF(),
                  display.value(QStringLiteral("visibleSize")).toSizeF());
}

// The visible area of the display under the pointer, or of the primary display when none is.
std::expected<QRectF, QString> displayUnderPointer(const Plugin& screen) {
    auto pointer = screen.get<QPointF>("cursorScreenPoint");
    if (!pointer) {
        return std::unexpected(pointer.error());
    }
    auto displays = screen.get<QVariantList>("allDisplays");
    if (!displays) {
        return std::unexpected(displays.error());
    }
    // The first display whose visible area holds the pointer wins. When none does, as with the
    // pointer in a gap between displays or an empty list, the primary display is used.
    for (const QVariant& display : *displays) {
        const QRectF area = visibleArea(display.toMap());
        if (area.contains(*pointer)) {
            return area;
        }
    }
    auto primary = screen.get<QVariantMap>("primaryDisplay");
    if (!primary) {
        return std::unexpected(primary.error());
    }
    return visibleArea(*primary);
}

Step centre(const Plugin& window, const Plugin& screen, const QSizeF& size) {
    auto area = displayUnderPointer(screen);
    if (!area) {
        return std::unexpected(area.error());
    }
    // With a visible area at (0, 25) sized 1920×1055 and the default 482.4×763.2 window, the
    // top-left is (0 + 718.8, 25 + 145.9) = (718.8, 170.9).
    const QPointF topLeft(area->x() + (area->width() - size.width()) / 2,
                          area->y() + (area->height() - size.height()) / 2);
    return window.call("setPosition", Q_ARG(QPointF, topLeft));
}

Step restoreWhenMinimized(const Plugin& window) {
    auto minimized = window.get<bool>("isMinimized");
    if (!minimized) {
        return std::unexpected(minimized.error());
    }
    // The restore call is made only when the window reports itself minimised; otherwise the step
    // succeeds without any call.
    return *minimized ? window.call("restore") : Step{};
}

// Leaves full screen, maximised and minimised state behind.
Step leaveSpecialStates(const Plugin& window) {
    auto fullScreen = window.get<bool>("isFullScreen");
    if (!fullScreen) {
        return std::unexpected(fullScreen.error());
    }
    if (*fullScreen) {
        if (auto left = window.call("setFullScreen", Q_ARG(bool, false)); !left) {
            return left;
        }
    }
    auto maximized = window.get<bool>("isMaximized");
    if (!maximized) {
        return std::unexpected(maximized.error());
    }
    if (*maximized) {
        if (auto left = window.call("unmaximize"); !left) {
            return left;
        }
    }
    return restoreWhenMinimized(window);
}

Step readyToShow(const Plugin& window, const Plugin& screen, const WindowOptions& options) {
    if (auto step = window.call("ensureInitialized"); !step) {
        return step;
    }
    if (auto step = window.call("setTitleBarStyle", Q_ARG(QString, options.titleBarStyle),
                                Q_ARG(bool, options.windowButtonVisibility));
        !step) {
        return step;
    }
    if (auto step = leaveSpecialStates(window); !step) {
        return step;
    }
    if (auto step = window.call("setSize", Q_ARG(QSizeF, options.size)); !step) {
        return step;
    }
    // centre() computes the position from options.size rather than asking the window for its size,
    // so it relies on setSize having run just before it.
    if (auto step = centre(window, screen, options.size); !step) {
        return step;
    }
    if (auto step = window.call("setBackgroundColor", Q_ARG(QColor, options.backgroundColor)); !step) {
        return step;
    }
    return window.call("setSkipTaskbar", Q_ARG(bool, options.skipTaskbar));
}

// This runs from the timer, after the event loop has turned, so it checks for minimisation again
// instead of relying on the earlier check.
Step showAndFocus(const Plugin& window) {
    if (auto step = restoreWhenMinimized(window); !step) {
        return step;
    }
    if (auto step = window.call("show"); !step) {
        return step;
    }
    return window.call("focus");
}

}  // namespace

QPointer<QTimer> setUpWindow(QQmlEngine& engine, const WindowOptions& options) {
    auto window = Plugin::find(engine, kWindowPluginName);
    if (!window) {
        reportFailure(window.error());
        return nullptr;
    }
    auto screen = Plugin::find(engine, kScreenPluginName);
    if (!screen) {
        reportFailure(screen.error());
        return nullptr;
    }
    // When preparation fails no timer is made, so this code never shows the window.
    if (auto ready = readyToShow(*window, *screen, options); !ready) {
        reportFailure(ready.error());
        return nullptr;
    }
    // The showing runs on its own once start-up has returned to the event loop.
    auto* show = new QTimer(&engine);
    show->setSingleShot(true);
    // The lambda captures its own copy of the window plug-in, because the local expected is gone
    // when the timer fires. deleteLater comes first so the timer is released even when showing
    // fails.
    QObject::connect(show, &QTimer::timeout, show, [show, window = *window] {
        show->deleteLater();
        if (auto shown = showAndFocus(window); !shown) {
            reportFailure(shown.error());
        }
    });
    // An interval of 0 fires on the first pass of the event loop after setUpWindow has returned.
    show->start(0);
    // These run after the show is scheduled, so a failure here is logged and the timer is still
    // returned. A failed aspect ratio skips the minimum size.
    if (auto step = window->call("setAspectRatio", Q_ARG(double, options.aspectRatio)); !step) {
        reportFailure(step.error());
        return show;
    }
    if (auto step = window->call("setMinimumSize", Q_ARG(QSizeF, options.minimumSize)); !step) {
        reportFailure(step.error());
    }
    return show;
}

}  // namespace halvane::ui
