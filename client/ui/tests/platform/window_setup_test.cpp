/*
 * Runs `setUpWindow` against fake window and screen plug-ins registered as engine properties, then
 * compares the ordered calls the fake window recorded. The tests cover the fixed order of
 * preparing, sizing, centring and limiting; undoing full-screen, maximised and minimised states;
 * and falling back to the primary display. When a plug-in is missing or lacks a method, setup must
 * stop after exactly one debug line.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>

#include "debug_lines.hpp"
#include "fake_plugins.hpp"
#include "qt_printing.hpp"
#include "platform/window_setup.hpp"

namespace halvane::ui {
namespace {

class WindowSetupTest : public ::testing::Test {
protected:
    // The plug-ins are looked up through these dynamic engine properties, so they must be set
    // before `setUpWindow` runs.
    void SetUp() override {
        engine.setProperty("halvane.plugin.window", QVariant::fromValue<QObject*>(&window));
        engine.setProperty("halvane.plugin.screen", QVariant::fromValue<QObject*>(&screen));
    }

    // `processEvents` lets the deferred showing step run; without it the recorded calls would end
    // before `isMinimized()`, `show()` and `focus()`.
    QStringList setUpAndSettle() {
        setUpWindow(engine);
        QCoreApplication::processEvents();
        return window.calls;
    }

    QQmlEngine engine;
    testing::FakeWindowPlugin window;
    testing::FakeScreenPlugin screen;
};

TEST_F(WindowSetupTest, PreparesShowsAndLimitsTheWindowInOrder) {
    testing::DebugLineCapture debug;
    EXPECT_EQ(setUpAndSettle(), (QStringList{
                                    "ensureInitialized()",
                                    "setTitleBarStyle(hidden, 1)",
                                    "isFullScreen()",
                                    "isMaximized()",
                                    "isMinimized()",
                                    "setSize(482.4, 763.1999999999999)",
                                    "setPosition(2318.8, 118.4)",  // centred on the display under the pointer
                                    "setBackgroundColor(#00000000)",
                                    "setSkipTaskbar(0)",
                                    "setAspectRatio(0.63)",
                                    "setMinimumSize(315, 500)",
                                    // the showing, which start-up does not wait for
                                    "isMinimized()",
                                    "show()",
                                    "focus()",
                                }));
    // A clean run logs nothing at debug level.
    EXPECT_TRUE(debug.lines().isEmpty());
}

TEST_F(WindowSetupTest, LeavesFullScreenMaximisedAndMinimisedStates) {
    window.fullScreen = window.maximized = window.minimized = true;
    const QStringList calls = setUpAndSettle();
    // `mid(2, 6)` skips `ensureInitialized` and `setTitleBarStyle`; each state query that answers
    // true is followed by the call that undoes it.
    EXPECT_EQ(calls.mid(2, 6), (QStringList{"isFullScreen()", "setFullScreen(0)", "isMaximized()", "unmaximize()",
                                            "isMinimized()", "restore()"}));
    // The deferred showing checks the minimised state again, so `restore()` appears a second time
    // just before `show()`.
    EXPECT_EQ(calls.mid(calls.size() - 4),
              (QStringList{"isMinimized()", "restore()", "show()", "focus()"}));
}

TEST_F(WindowSetupTest, PointerOnNoDisplayCentresOnThePrimary) {
    // A pointer at (-500, -500) lies on no display of the fake screen, so the window is centred on
    // the primary display instead.
    screen.cursor = QPointF(-500, -500);
    EXPECT_TRUE(setUpAndSettle().contains(QStringLiteral("setPosition(718.8, 138.4)")));
}

// Without the window property the failure is reported once, naming the missing property, and
// nothing else is attempted.
TEST(WindowSetup, WithoutPluginsOneDebugLineAndNothingElse) {
    QQmlEngine engine;
    testing::DebugLineCapture debug;
    setUpWindow(engine);
    QCoreApplication::processEvents();
    EXPECT_EQ(debug.lines(), QStringList{QStringLiteral(
                                 "Window manager initialization failed: the plug-in halvane.plugin.window is not registered")});
}

// A bare QObject lacks `ensureInitialized`, so the very first step fails and ends setup with a
// single line naming the class and the method.
TEST(WindowSetup, APluginThatCannotDoAStepEndsTheBlockWithOneDebugLine) {
    QQmlEngine engine;
    QObject incapable;
    testing::FakeScreenPlugin screen;
    engine.setProperty("halvane.plugin.window", QVariant::fromValue<QObject*>(&incapable));
    engine.setProperty("halvane.plugin.screen", QVariant::fromValue<QObject*>(&screen));
    testing::DebugLineCapture debug;
    setUpWindow(engine);
    QCoreApplication::processEvents();
    EXPECT_EQ(debug.lines(),
              QStringList{QStringLiteral("Window manager initialization failed: QObject has no callable method ensureInitialized")});
}

}  // namespace
}  // namespace halvane::ui
