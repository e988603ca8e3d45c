/*
 * Test helpers built on the application object that main creates: each one fetches it first, then
 * waits on the event loop or makes a hidden platform window.
 */
#include "support/gui_application.hpp"

#include <QTest>

namespace halvane::host::testing {

QGuiApplication& GuiApplication() { return *qGuiApp; }

bool ProcessEventsUntil(const std::function<bool()>& condition) {
    GuiApplication();
    return QTest::qWaitFor(condition, 5000);
}

std::unique_ptr<QQuickWindow> NewCreatedWindow(QSize size) {
    GuiApplication();
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    window->create();
    return window;
}

}  // namespace halvane::host::testing
