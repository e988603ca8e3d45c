#pragma once

#include <QLibrary>

#include "app.hpp"
#include "test_context.hpp"
#include "window_driver.hpp"

namespace halvane::ui::testing {

// The frame and its screens, built from app.so's compiled QML as the entry point builds them, but
// on this test's own context (its saved settings, its web base, its desktop seam), in a window of
// its own. The library is loaded only for its screens; its entry point is not run.
class ShownFrame : public WindowDriver {
public:
    ShownFrame(const QString& appLibrary, TestContext& test);
    ~ShownFrame();

    // Builds the frame at "/" and shows the window at `size`; the error text when that fails.
    QString start(const QSize& size = QSize(482, 763));

    TessmoorAppState& frame() { return *frame_; }

private:
    QLibrary library_;
    TestContext& test_;
    TessmoorAppState* frame_ = nullptr;
    QQuickItem* root_ = nullptr;
};

}  // namespace halvane::ui::testing
