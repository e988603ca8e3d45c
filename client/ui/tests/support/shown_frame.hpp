#pragma once

#include <QImage>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app.hpp"
#include "test_context.hpp"

namespace halvane::ui::testing {

// The frame and its screens, built from app.so's compiled QML as the entry point builds them, but
// on this test's own context (its saved settings, its web base, its desktop seam), in a window of
// its own. The library is loaded only for its screens; its entry point is not run.
class ShownFrame {
public:
    ShownFrame(const QString& appLibrary, TestContext& test);
    ~ShownFrame();

    // Builds the frame at "/" and shows the window at `size`; the error text when that fails.
    QString start(const QSize& size = QSize(482, 763));

    // Waits until the page stack has finished moving pages in or out; whether it did.
    bool waitUntilPagesSettle();

    QQuickItem* findItem(const QString& objectName) const;
    QString shownText(const QString& objectName) const;
    // Presses and releases the mouse in the middle of the item, once the pages have settled;
    // false when it is not shown.
    bool click(const QString& objectName);
    // Waits until the window has drawn what it shows now, then takes its picture.
    QImage picture();

    TessmoorAppState& frame() { return *frame_; }

    QQuickWindow window;
    QQmlEngine engine;

private:
    QLibrary library_;
    TestContext& test_;
    TessmoorAppState* frame_ = nullptr;
};

}  // namespace halvane::ui::testing
