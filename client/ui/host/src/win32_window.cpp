/*
 * Manages one Qt Quick top-level window per object. It creates the window hidden at a
 * monitor-scaled geometry, routes translated window messages through a WindowProcedure back to
 * this object, and keeps the adopted view sized to the client area. A process-wide count of live
 * objects decides when the shared window class is released. Teardown starts from either side:
 * DestroyNativeWindow deletes the window directly, while a platform destroy message first lets go
 * of the window and defers its deletion to the event loop.
 */
#include "win32_window.hpp"

#include <QCoreApplication>
#include <QQuickWindow>

#include "system_theme.hpp"
#include "window_layer/monitor.hpp"
#include "window_layer/native_window.hpp"
#include "window_layer/window_class.hpp"
#include "window_layer/window_procedure.hpp"

namespace halvane::host {

namespace {

// Counts objects constructed and not yet destroyed; DestroyNativeWindow unregisters the window
// class once it reaches zero.
int g_active_window_count = 0;

}  // namespace

Win32Window::Win32Window() { ++g_active_window_count; }

Win32Window::~Win32Window() {
    // Decremented before destroying, so the last object's destructor sees zero and releases the
    // window class.
    --g_active_window_count;
    DestroyNativeWindow();
}

int Win32Window::active_window_count() { return g_active_window_count; }

bool Win32Window::CreateHidden(const QString& title, QPoint origin, QSize size) {
    DestroyNativeWindow();
    if (!WindowClassRegistry::registered()) {
        WindowClassRegistry::Register();
    }

    // Example: origin (100,50) and size 800x600 on a 144-DPI monitor at device pixel ratio 1.5
    // give physical (150,75) 1200x900. On a screen at (0,0) this maps back to 800x600 at (100,50)
    // in Qt's units.
    QScreen* monitor = NearestScreen(origin);
    const QRect physical = ScaleToMonitor(origin, size, MonitorDpi(monitor));
    std::unique_ptr<QQuickWindow> window =
        NewTopLevelWindow(title, PhysicalToDeviceIndependent(physical, monitor));
    WindowClassRegistry::ApplyTo(*window);

    // Messages reach this object from the moment the platform creates the window.
    top_window_ = window.release();
    // The procedure is parented to the window below, so deleting the window also deletes the
    // procedure and the handler that captures this.
    procedure_ = new WindowProcedure(top_window_, [this](QWindow* target, const WindowMessage& message) {
        HandleWindowMessage(target, message);
    });
    procedure_->setParent(top_window_);
    // On failure the half-built window is deleted through the same path as a normal teardown.
    if (!CreatePlatformWindow(*top_window_)) {
        DestroyNativeWindow();
        return false;
    }

    ApplySystemTheme(*top_window_);
    // AfterCreate's result becomes the creation result, so a subclass can make creation fail.
    return AfterCreate();
}

bool Win32Window::ShowNormal() {
    if (top_window_ == nullptr) {
        return false;
    }
    const bool was_visible = top_window_->isVisible();
    top_window_->showNormal();
    return was_visible;
}

void Win32Window::AdoptChildWindow(QQuickItem* child) {
    child_window_ = child;
    if (child == nullptr || top_window_ == nullptr) {
        return;
    }
    // A view already in this window keeps its parent item; a view from elsewhere is moved under
    // the content item.
    if (child->window() != top_window_) {
        child->setParentItem(top_window_->contentItem());
    }
    FillClientArea();
    child->forceActiveFocus();
}

void Win32Window::QuitWhenClosed(bool quit_when_closed) { quit_when_closed_ = quit_when_closed; }

void Win32Window::DestroyNativeWindow() {
    // Runs even when there is no window, so a subclass sees every call.
    BeforeDestroy();
    if (top_window_ != nullptr) {
        // Cleared first: the destroy message that the deletion sends finds no window left to
        // destroy again.
        delete std::exchange(top_window_, nullptr);
        // The procedure was a child of the window and went with it; only the stale pointer is
        // cleared.
        procedure_ = nullptr;
    }
    if (g_active_window_count == 0) {
        WindowClassRegistry::Unregister();
    }
}

QRect Win32Window::ClientArea() const {
    if (top_window_ == nullptr) {
        return {};
    }
    // The top-left is (0,0) because the area is in the window's own coordinates, not the screen's.
    return {QPoint(0, 0), top_window_->size()};
}

void Win32Window::HandleWindowMessage(QWindow* window, const WindowMessage& message) {
    switch (message.type) {
        case WindowMessageType::kDestroy:
            // Releasing first leaves top_window_ null, so DestroyNativeWindow then only runs
            // BeforeDestroy and the class check without deleting a window the platform is
            // destroying.
            ReleaseDestroyedWindow();
            DestroyNativeWindow();
            if (quit_when_closed_) {
                QCoreApplication::exit(0);
            }
            break;
        case WindowMessageType::kDpiChanged:
            // Moves and sizes without raising or activating the window.
            window->setGeometry(message.suggested_geometry);
            break;
        case WindowMessageType::kSize:
            FillClientArea();
            break;
        case WindowMessageType::kActivate:
            if (child_window_) {
                child_window_->forceActiveFocus();
            }
            break;
        case WindowMessageType::kColorSchemeChange:
            ApplySystemTheme(*window);
            break;
        case WindowMessageType::kFontChange:
            break;
    }
}

bool Win32Window::AfterCreate() { return true; }

void Win32Window::BeforeDestroy() {}

void Win32Window::FillClientArea() {
    // Nothing to size until a view is adopted, or once the guarded view has been deleted.
    if (!child_window_) {
        return;
    }
    const QRect client = ClientArea();
    child_window_->setPosition(client.topLeft());
    child_window_->setSize(client.size());
    child_window_->update();
}

void Win32Window::ReleaseDestroyedWindow() {
    if (top_window_ == nullptr) {
        return;
    }
    // Detach removes the filter and clears the handler, so no later event of this window reaches
    // this object.
    procedure_->Detach();
    procedure_ = nullptr;
    // deleteLater rather than delete, since the platform is still in the middle of destroying this
    // window.
    std::exchange(top_window_, nullptr)->deleteLater();
}

}  // namespace halvane::host
