// The window-management plug-in on a real window of the offscreen platform, called by name with
// the argument types that the user interface uses.

#include <gtest/gtest.h>

#include <QColor>
#include <QCursor>
#include <QQuickWindow>
#include <QRectF>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeF>

#include "plugins/window_plugin.hpp"
#include "support/gui_application.hpp"
#include "support/invoke.hpp"

namespace halvane::host {
namespace {

using testing::Call;
using testing::NewCreatedWindow;
using testing::ProcessEventsUntil;

// Reports every resize that the window receives.
class ResizeWatch : public QObject {
public:
    // The filter is installed on construction and ends with the watch; the callback gets the size
    // that each resize event carries.
    ResizeWatch(QWindow& window, std::function<void(QSize)> arrived) : arrived_(std::move(arrived)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            arrived_(static_cast<QResizeEvent*>(event)->size());
        }
        // Returning false lets every event go on to the window, so watching changes nothing it
        // receives.
        return false;
    }

private:
    std::function<void(QSize)> arrived_;
};

class WindowPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = NewCreatedWindow(QSize(482, 763));
        plugin = std::make_unique<WindowPlugin>(*window);
    }

    // Calls a plug-in method by name with up to two arguments, the way the user interface does; an
    // empty QGenericArgument stands for a missing one, and the result is the method's bool.
    bool Do(const char* method, QGenericArgument first = QGenericArgument(),
            QGenericArgument second = QGenericArgument()) {
        return Call<bool>(*plugin, method, first, second);
    }

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<WindowPlugin> plugin;
};

TEST_F(WindowPluginTest, KeepsTheAspectRatioAndTheMinimumSizeWhenResized) {
    ASSERT_TRUE(Do("setAspectRatio", Q_ARG(double, 0.63)));
    ASSERT_TRUE(Do("setMinimumSize", Q_ARG(QSizeF, QSizeF(315, 500))));
    EXPECT_EQ(window->minimumSize(), QSize(315, 500));
    // Setting the rules leaves a window that keeps them alone.
    EXPECT_EQ(window->size(), QSize(482, 763));

    // The user drags the right edge of the shown window: the height follows.
    window->show();
    // Only the width changed, so it leads: 700 / 0.63 ≈ 1111.1 gives the height 1111, which
    // appears only once events are processed, hence the wait.
    window->resize(700, 763);
    // The message prints the size actually reached when the wait gives up.
    EXPECT_TRUE(ProcessEventsUntil([&] { return window->size() == QSize(700, 1111); })) << window->size().width()
                                                                                          << "x" << window->size().height();
    // Far below the minimum: back to the smallest size with the ratio.
    window->resize(100, 100);
    EXPECT_TRUE(ProcessEventsUntil([&] { return window->size() == QSize(315, 500); })) << window->size().width()
                                                                                         << "x" << window->size().height();
}

TEST_F(WindowPluginTest, TheStartSizeStaysWhenTheRulesAreSetBeforeItArrives) {
    // This test needs a start size far from the rules, so it replaces the fixture's window and
    // plug-in with a 1280 x 720 one.
    window = NewCreatedWindow(QSize(1280, 720));
    plugin = std::make_unique<WindowPlugin>(*window);
    QSize arrived;
    // Records the last size delivered to the window, so the wait below can tell when the start
    // size has arrived.
    ResizeWatch watch(*window, [&](QSize size) { arrived = size; });

    // The user interface's start: the size, then the rules, before the resize is delivered.
    ASSERT_TRUE(Do("setSize", Q_ARG(QSizeF, QSizeF(482.4, 763.1999999999999))));
    ASSERT_TRUE(Do("setAspectRatio", Q_ARG(double, 0.63)));
    ASSERT_TRUE(Do("setMinimumSize", Q_ARG(QSizeF, QSizeF(315, 500))));
    window->show();
    // The fractional size 482.4 x 763.2 must arrive rounded to 482 x 763 on an exposed window.
    ASSERT_TRUE(ProcessEventsUntil([&] { return arrived == QSize(482, 763) && window->isExposed(); }));
    // A correction would have been queued while the resize was delivered: it runs before this.
    bool flushed = false;
    // A queued call runs after the events queued before it, so once it has run any correction
    // posted during the resize has been applied too.
    QMetaObject::invokeMethod(window.get(), [&] { flushed = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(ProcessEventsUntil([&] { return flushed; }));
    // The start size must survive: setting the rules before it arrived did not push it elsewhere.
    EXPECT_EQ(window->size(), QSize(482, 763));
}

TEST_F(WindowPluginTest, SetsSizeBoundsAndCentresOnTheDisplayUnderThePointer) {
    ASSERT_TRUE(Do("setSize", Q_ARG(QSizeF, QSizeF(482.4, 763.1999999999999))));
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->size() == QSize(482, 763); }));
    // getSize reports the window's integer size, not the fractional one that was set.
    EXPECT_EQ(Call<QSizeF>(*plugin, "getSize"), QSizeF(482, 763));

    // The second screen of the test application; the pointer is put at its centre so that center
    // picks that screen.
    QScreen* dense = QGuiApplication::screens().at(1);
    QCursor::setPos(dense->geometry().center());
    ASSERT_TRUE(Do("center"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->screen() == dense; }));
    const QPoint centre = window->frameGeometry().center();
    // The frame and the available area are centred by rounding, so their centres may differ by up
    // to 2 pixels.
    EXPECT_LE((centre - dense->availableGeometry().center()).manhattanLength(), 2);

    ASSERT_TRUE(Do("setBounds", Q_ARG(QRectF, QRectF(100, 120, 400, 640))));
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->geometry() == QRect(100, 120, 400, 640); }));
    EXPECT_EQ(Call<QRectF>(*plugin, "getBounds"), QRectF(100, 120, 400, 640));

    ASSERT_TRUE(Do("setPosition", Q_ARG(QPointF, QPointF(200.6, 240.2))));
    // The position is rounded to whole pixels, 200.6 to 201 and 240.2 to 240, and applies to the
    // frame, hence framePosition.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->framePosition() == QPoint(201, 240); }));
}

TEST_F(WindowPluginTest, ChangesAndReportsTheWindowState) {
    window->show();
    ASSERT_TRUE(Do("minimize"));
    EXPECT_TRUE(Call<bool>(*plugin, "isMinimized"));
    ASSERT_TRUE(Do("restore"));
    EXPECT_FALSE(Call<bool>(*plugin, "isMinimized"));

    // Maximized directly on the window, so the plug-in must report a state that it did not set
    // itself.
    window->showMaximized();
    EXPECT_TRUE(Call<bool>(*plugin, "isMaximized"));
    ASSERT_TRUE(Do("unmaximize"));
    EXPECT_FALSE(Call<bool>(*plugin, "isMaximized"));

    ASSERT_TRUE(Do("setFullScreen", Q_ARG(bool, true)));
    EXPECT_TRUE(Call<bool>(*plugin, "isFullScreen"));
    ASSERT_TRUE(Do("setFullScreen", Q_ARG(bool, false)));
    EXPECT_FALSE(Call<bool>(*plugin, "isFullScreen"));
}

TEST_F(WindowPluginTest, ShowsFocusesAndClosesTheWindow) {
    EXPECT_TRUE(Call<bool>(*plugin, "ensureInitialized"));
    EXPECT_TRUE(Call<bool>(*plugin, "waitUntilReadyToShow"));
    // Maximized before showing, so the check below sees whether show keeps that state.
    window->setWindowStates(Qt::WindowMaximized);

    ASSERT_TRUE(Do("show"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Call<bool>(*plugin, "isMaximized")) << "showing is not restoring";
    ASSERT_TRUE(Do("focus"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return window->isActive(); }));

    ASSERT_TRUE(Do("close"));
    EXPECT_FALSE(window->isVisible());
    // Closing destroys the platform window as well as hiding it, so the handle is null.
    EXPECT_EQ(window->handle(), nullptr);
}

TEST_F(WindowPluginTest, SetsTitleBarBackgroundAndTaskBarPresence) {
    ASSERT_TRUE(Do("setTitleBarStyle", Q_ARG(QString, "hidden"), Q_ARG(bool, true)));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
    ASSERT_TRUE(Do("setTitleBarStyle", Q_ARG(QString, "normal"), Q_ARG(bool, true)));
    EXPECT_FALSE(window->flags().testFlag(Qt::FramelessWindowHint));
    // An unknown style name is refused with false.
    EXPECT_FALSE(Do("setTitleBarStyle", Q_ARG(QString, "sideways"), Q_ARG(bool, true)));

    ASSERT_TRUE(Do("setBackgroundColor", Q_ARG(QColor, QColor(0, 0, 0, 0))));
    EXPECT_EQ(window->color().alpha(), 0);

    ASSERT_TRUE(Do("setSkipTaskbar", Q_ARG(bool, true)));
    // Hiding from the task bar turns the window into a tool window; undoing it makes it a plain
    // window again.
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Tool);
    ASSERT_TRUE(Do("setSkipTaskbar", Q_ARG(bool, false)));
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Window);
}

// A zero width, a negative width and a negative ratio are refused rather than applied.
TEST_F(WindowPluginTest, RejectsSizesThatMeanNothing) {
    EXPECT_FALSE(Do("setSize", Q_ARG(QSizeF, QSizeF(0, 100))));
    EXPECT_FALSE(Do("setMinimumSize", Q_ARG(QSizeF, QSizeF(-1, 100))));
    EXPECT_FALSE(Do("setAspectRatio", Q_ARG(double, -0.5)));
}

TEST_F(WindowPluginTest, FailsOnceTheWindowIsGone) {
    // The plug-in outlives its window here; every call must then fail, and getSize must give an
    // empty size.
    window.reset();

    EXPECT_FALSE(Call<bool>(*plugin, "ensureInitialized"));
    EXPECT_FALSE(Do("minimize"));
    EXPECT_FALSE(Do("close"));
    EXPECT_FALSE(Do("startDragging"));
    EXPECT_EQ(Call<QSizeF>(*plugin, "getSize"), QSizeF());
}

}  // namespace
}  // namespace halvane::host
