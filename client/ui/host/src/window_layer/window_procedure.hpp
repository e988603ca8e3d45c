#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

#include "window_layer/window_message.hpp"

class QScreen;
class QWindow;

namespace halvane::host {

// Watches one top-level window and hands its messages to a handler, the way a window procedure
// receives them. Qt's own handling of each event goes on afterwards: the window still lays out,
// draws and closes itself.
class WindowProcedure final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QWindow* window, const WindowMessage& message)>;

    WindowProcedure(QWindow* window, Handler handler);
    ~WindowProcedure() override;

    // Stops delivering messages; used while the window's owner tears it down itself.
    void Detach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Deliver(const WindowMessage& message);
    void WatchScreen(QScreen* screen);
    void CheckDpi();

    QPointer<QWindow> window_;
    Handler handler_;
    QMetaObject::Connection screen_dpi_connection_;
    int last_dpi_ = 0;  // 0 until the platform window exists
};

}  // namespace halvane::host
