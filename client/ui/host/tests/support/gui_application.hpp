#pragma once

#include <QGuiApplication>
#include <QQuickWindow>
#include <functional>
#include <memory>

namespace halvane::host::testing {

// The one application object of the test process (see gui_test_main.cpp).
QGuiApplication& GuiApplication();

// Runs the event loop until the condition holds or a few seconds have passed; returns the
// condition's last value.
bool ProcessEventsUntil(const std::function<bool()>& condition);

// A window created on the platform, hidden, of the given size.
std::unique_ptr<QQuickWindow> NewCreatedWindow(QSize size);

}  // namespace halvane::host::testing
