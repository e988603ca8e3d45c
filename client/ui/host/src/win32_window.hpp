#pragma once

#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QSize>
#include <QString>

#include "window_layer/window_message.hpp"

class QQuickWindow;
class QWindow;

namespace halvane::host {

class WindowProcedure;

// A top-level window of the host: it creates its native window hidden at the monitor's scale,
// holds the one child view that fills it, and reacts to the window messages. Subclasses hook in
// after creation and before destruction.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window, hidden, with the title at origin and size given in logical pixels
    // and scaled by the DPI of the monitor nearest to the origin. Any earlier native window of
    // this object is destroyed first. False when the window or what AfterCreate builds in it
    // cannot be created.
    bool CreateHidden(const QString& title, QPoint origin, QSize size);

    // Shows the window in its normal state; returns whether it was visible before.
    bool ShowNormal();

    // Makes the view the window's child, fills the client area with it and gives it the focus.
    void AdoptChildWindow(QQuickItem* child);

    // Whether destroying the native window ends the application's event loop (with code 0).
    void QuitWhenClosed(bool quit_when_closed);

    void DestroyNativeWindow();

    // The client rectangle, in Qt's device-independent pixels; empty without a native window.
    QRect ClientArea() const;

    QQuickWindow* top_window() const { return top_window_; }
    QQuickItem* child_window() const { return child_window_; }

    // Number of live window objects in the process.
    static int active_window_count();

protected:
    virtual void HandleWindowMessage(QWindow* window, const WindowMessage& message);
    virtual bool AfterCreate();
    virtual void BeforeDestroy();

private:
    void FillClientArea();
    // Forgets the native window that the platform is destroying right now; the window object
    // goes once control is back in the event loop.
    void ReleaseDestroyedWindow();

    bool quit_when_closed_ = false;
    QQuickWindow* top_window_ = nullptr;  // owned; deleted in DestroyNativeWindow
    WindowProcedure* procedure_ = nullptr;  // a child of top_window_
    QPointer<QQuickItem> child_window_;
};

}  // namespace halvane::host
