#include "window_layer/window_procedure.hpp"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWindow>

#include "window_layer/monitor.hpp"

namespace halvane::host {

WindowProcedure::WindowProcedure(QWindow* window, Handler handler)
    : window_(window), handler_(std::move(handler)) {
    window->installEventFilter(this);
    // A window that changes monitors, or a monitor that changes its DPI, is the DPI change.
    connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
        WatchScreen(screen);
        CheckDpi();
    });
    WatchScreen(window->screen());
}

WindowProcedure::~WindowProcedure() { Detach(); }

void WindowProcedure::Detach() {
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    disconnect(screen_dpi_connection_);
    handler_ = nullptr;
}

bool WindowProcedure::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
                // Until the platform has placed the window, it has no monitor of its own.
                last_dpi_ = MonitorDpi(window_->screen());
            } else {
                Deliver({WindowMessageType::kDestroy});
            }
            break;
        case QEvent::Resize:
            Deliver({WindowMessageType::kSize});
            break;
        case QEvent::WindowActivate:
            Deliver({WindowMessageType::kActivate});
            break;
        // Qt 6.4 has no colour-scheme event of its own: the platform theme announces a changed
        // desktop theme, and with it a new application palette.
        case QEvent::ThemeChange:
        case QEvent::ApplicationPaletteChange:
            Deliver({WindowMessageType::kColorSchemeChange});
            break;
        case QEvent::ApplicationFontChange:
            Deliver({WindowMessageType::kFontChange});
            break;
        default:
            break;
    }
    return false;
}

void WindowProcedure::Deliver(const WindowMessage& message) {
    if (handler_ && window_) {
        // The handler may detach this procedure (on destroy); keep it alive for the call.
        const Handler handler = handler_;
        handler(window_, message);
    }
}

void WindowProcedure::WatchScreen(QScreen* screen) {
    disconnect(screen_dpi_connection_);
    if (screen != nullptr) {
        screen_dpi_connection_ =
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { CheckDpi(); });
    }
}

void WindowProcedure::CheckDpi() {
    if (!window_ || last_dpi_ == 0) {
        return;
    }
    const int dpi = MonitorDpi(window_->screen());
    if (dpi == last_dpi_) {
        return;
    }
    last_dpi_ = dpi;
    Deliver({WindowMessageType::kDpiChanged, window_->geometry()});
}

}  // namespace halvane::host
