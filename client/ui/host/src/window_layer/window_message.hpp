#pragma once

#include <QRect>

namespace halvane::host {

// The window messages that the main window reacts to, translated from the Qt events that carry the
// same meaning. Everything else stays with Qt's own handling of the window.
enum class WindowMessageType {
    kDestroy,            // the native window is going away
    kDpiChanged,         // the window now lies on a monitor with another DPI
    kSize,               // the client area changed its size
    kActivate,           // the window became the active one
    kColorSchemeChange,  // the desktop's colours changed
    kFontChange,         // the desktop's fonts changed
};

struct WindowMessage {
    WindowMessageType type;
    // kDpiChanged: where the window goes at the new DPI, in Qt's device-independent pixels. The
    // window keeps its logical size, so on the new monitor it covers as many physical pixels as
    // the new DPI asks for.
    QRect suggested_geometry{};
};

}  // namespace halvane::host
