/*
 * Builds Qt Quick top-level windows and records a dark or light title-bar choice on them. The
 * choice is always stored as a dynamic property that DarkTitleBar reads back; on an X11 connection
 * it is also written as the _GTK_THEME_VARIANT property of the native window. NewTopLevelWindow
 * only builds the QQuickWindow, and CreatePlatformWindow makes its native counterpart. Anything
 * installed on the window in between therefore sees the platform's creation events.
 */
#include "window_layer/native_window.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <cstdlib>
#include <string_view>

namespace halvane::host {

namespace {

constexpr const char* kDarkTitleBarProperty = "halvane.darkTitleBar";

xcb_atom_t InternAtom(xcb_connection_t* connection, std::string_view name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
    // A null reply means the request failed, reported to callers as XCB_ATOM_NONE; a reply is
    // allocated by xcb and must be freed here.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Window managers that draw dark and light frames read the variant from this property.
void SetX11ThemeVariant(QWindow& window, bool dark) {
    // Null when Qt is not running on the xcb platform, and then nothing is written.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t property = InternAtom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t type = InternAtom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE) {
        return;
    }
    const std::string_view variant = dark ? "dark" : "light";
    // Format 8 with the string's length writes the text as bytes without a terminating null;
    // winId() is the X window id.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        property, type, 8, static_cast<uint32_t>(variant.size()), variant.data());
    // Flushing sends the buffered request now rather than with a later batch.
    xcb_flush(connection);
}

}  // namespace

std::unique_ptr<QQuickWindow> NewTopLevelWindow(const QString& title, const QRect& geometry) {
    auto window = std::make_unique<QQuickWindow>();
    QSurfaceFormat format = window->format();
    // The format is set before the platform window exists, since it takes effect when that window
    // is created.
    format.setAlphaBufferSize(8);
    window->setFormat(format);
    window->setTitle(title);
    window->setGeometry(geometry);
    return window;
}

bool CreatePlatformWindow(QWindow& window) {
    window.create();
    // handle() stays null when create() failed, which is how failure is detected.
    return window.handle() != nullptr;
}

void SetDarkTitleBar(QWindow& window, bool dark) {
    window.setProperty(kDarkTitleBarProperty, dark);
    SetX11ThemeVariant(window, dark);
}

std::optional<bool> DarkTitleBar(const QWindow& window) {
    const QVariant value = window.property(kDarkTitleBarProperty);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toBool();
}

}  // namespace halvane::host
