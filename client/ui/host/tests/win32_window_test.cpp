// The main window's base class on the offscreen platform with two monitors (96 and 144 DPI, see
// data/two_monitors.json): creation at the monitor's scale, the window count and class, and the
// message table.

#include "win32_window.hpp"

#include <gtest/gtest.h>

#include <QFont>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <vector>

#include "support/gui_application.hpp"
#include "window_layer/native_window.hpp"
#include "window_layer/window_class.hpp"

namespace halvane::host {
namespace {

using testing::GuiApplication;
using testing::ProcessEventsUntil;

// Records each message type before passing the message on to the base handling and counts calls to
// both hooks. Setting after_create_result to false makes AfterCreate fail.
class RecordingWindow : public Win32Window {
public:
    std::vector<WindowMessageType> messages;
    int after_create_calls = 0;
    int before_destroy_calls = 0;
    bool after_create_result = true;

    // Calls the handler directly, without going through any event, as if the system had sent this
    // message.
    void Send(const WindowMessage& message) { HandleWindowMessage(top_window(), message); }

protected:
    void HandleWindowMessage(QWindow* window, const WindowMessage& message) override {
        messages.push_back(message.type);
        Win32Window::HandleWindowMessage(window, message);
    }
    bool AfterCreate() override {
        ++after_create_calls;
        return after_create_result;
    }
    void BeforeDestroy() override { ++before_destroy_calls; }

public:
    // Tears down while RecordingWindow is still complete, so any virtual hook called during
    // teardown resolves to the overrides here. Called from Win32Window's own destructor, it would
    // resolve to the base class.
    ~RecordingWindow() override { DestroyNativeWindow(); }
};

// Returns null when no screen has that name; SetUp uses this to detect a missing platform
// configuration.
QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiApplication();
        // The "dense" monitor exists only under the two-monitor configuration.
        ASSERT_NE(ScreenNamed("dense"), nullptr) << "the two-monitor platform configuration is missing";
    }
};

TEST_F(Win32WindowTest, CreatesHiddenAtTheScaleOfTheNearestMonitor) {
    struct Case {
        QPoint origin;
        const char* monitor;
        double ratio;
    };
    // Origins are taken as physical points when looking for the monitor, as the system does.
    const Case cases[] = {{{10, 10}, "standard", 1.0}, {{1930, 10}, "dense", 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor);
        RecordingWindow window;
        ASSERT_TRUE(window.CreateHidden("halvane", c.origin, QSize(1280, 720)));

        QQuickWindow* top = window.top_window();
        ASSERT_NE(top, nullptr);
        EXPECT_FALSE(top->isVisible());
        EXPECT_EQ(top->title(), "halvane");
        EXPECT_EQ(top->screen()->name(), c.monitor);
        EXPECT_DOUBLE_EQ(top->devicePixelRatio(), c.ratio);
        // The requested size is taken at 96 DPI and scaled by the monitor. On dense, 1280x720
        // becomes 1920x1080 device pixels, which is a logical size of 1280x720 at ratio 1.5.
        EXPECT_EQ(top->size() * top->devicePixelRatio(), QSize(1280, 720) * c.ratio);
        EXPECT_EQ(window.after_create_calls, 1);
        EXPECT_TRUE(DarkTitleBar(*top).has_value());
    }
}

// The count follows Win32Window objects, not native windows: it rises on construction, before
// CreateHidden is called.
TEST_F(Win32WindowTest, CountsWindowObjectsAndKeepsTheClassWhileOneIsLeft) {
    const int before = Win32Window::active_window_count();
    {
        RecordingWindow first;
        EXPECT_EQ(Win32Window::active_window_count(), before + 1);
        ASSERT_TRUE(first.CreateHidden("first", {10, 10}, {320, 200}));
        EXPECT_TRUE(WindowClassRegistry::registered());
        EXPECT_EQ(first.top_window()->icon().availableSizes().size(), 5);
        {
            RecordingWindow second;
            EXPECT_EQ(Win32Window::active_window_count(), before + 2);
            ASSERT_TRUE(second.CreateHidden("second", {10, 10}, {320, 200}));
        }
        EXPECT_EQ(Win32Window::active_window_count(), before + 1);
        EXPECT_TRUE(WindowClassRegistry::registered());
    }
    EXPECT_EQ(Win32Window::active_window_count(), before);
    // Once the last window object is gone, the window class is no longer registered.
    EXPECT_FALSE(WindowClassRegistry::registered());
}

TEST_F(Win32WindowTest, AFailedAfterCreateFailsTheCreation) {
    RecordingWindow window;
    window.after_create_result = false;
    // CreateHidden passes on the failure of AfterCreate.
    EXPECT_FALSE(window.CreateHidden("halvane", {10, 10}, {320, 200}));
}

TEST_F(Win32WindowTest, CreatingAgainReplacesTheNativeWindow) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("one", {10, 10}, {320, 200}));
    QPointer<QQuickWindow> first = window.top_window();
    ASSERT_TRUE(window.CreateHidden("two", {10, 10}, {320, 200}));

    // The QPointer going null shows that the first QQuickWindow was deleted, not just hidden.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window.top_window()->title(), "two");
    EXPECT_GE(window.before_destroy_calls, 1);
}

TEST_F(Win32WindowTest, ShowNormalShowsInTheNormalStateAndReportsTheOldVisibility) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("halvane", {10, 10}, {320, 200}));
    window.top_window()->setWindowStates(Qt::WindowMaximized);

    // ShowNormal returns the previous visibility: false the first time, since the window was
    // hidden, and true the second time. The maximized state is also cleared.
    EXPECT_FALSE(window.ShowNormal());
    EXPECT_TRUE(window.top_window()->isVisible());
    EXPECT_EQ(window.top_window()->windowStates(), Qt::WindowNoState);
    EXPECT_TRUE(window.ShowNormal());
}

TEST_F(Win32WindowTest, TheAdoptedViewFillsTheClientAreaAndFollowsItsSize) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("halvane", {10, 10}, {320, 200}));
    // Has no parent item yet, only a QObject parent. That parent deletes it together with the
    // window.
    auto* view = new QQuickItem();
    view->setParent(window.top_window());

    window.AdoptChildWindow(view);
    EXPECT_EQ(view->parentItem(), window.top_window()->contentItem());
    EXPECT_EQ(view->size(), QSizeF(320, 200));
    EXPECT_TRUE(view->hasFocus());

    // The offscreen platform reports size changes of shown windows only.
    window.ShowNormal();
    window.top_window()->resize(400, 300);
    ASSERT_TRUE(ProcessEventsUntil([&] { return view->size() == QSizeF(400, 300); }));
}

TEST_F(Win32WindowTest, ActivationGivesTheViewTheKeyboardFocus) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("halvane", {10, 10}, {320, 200}));
    auto* view = new QQuickItem(window.top_window()->contentItem());
    window.AdoptChildWindow(view);
    // Focus is cleared first, so the check below proves that activation gives it back.
    view->setFocus(false);
    window.ShowNormal();

    window.top_window()->requestActivate();
    ASSERT_TRUE(ProcessEventsUntil([&] { return view->hasActiveFocus(); }));
}

TEST_F(Win32WindowTest, FollowsTheDesktopColourScheme) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("halvane", {10, 10}, {320, 200}));
    // The light palette is saved so it can be restored before any expectation runs; later tests
    // then never inherit the dark one.
    const QPalette light = QGuiApplication::palette();
    ASSERT_EQ(DarkTitleBar(*window.top_window()), false);

    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(dark);
    const bool turned_dark = ProcessEventsUntil([&] { return DarkTitleBar(*window.top_window()) == true; });
    QGuiApplication::setPalette(light);

    EXPECT_TRUE(turned_dark);
    // Switching back to the light palette must be followed as well.
    EXPECT_TRUE(ProcessEventsUntil([&] { return DarkTitleBar(*window.top_window()) == false; }));
}

TEST_F(Win32WindowTest, DeliversFontChanges) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("halvane", {10, 10}, {320, 200}));
    const QFont font = QGuiApplication::font();
    QFont bigger = font;
    bigger.setPointSize(font.pointSize() + 4);

    QGuiApplication::setFont(bigger);
    const bool delivered = ProcessEventsUntil([&] {
        return std::ranges::count(window.messages, WindowMessageType::kFontChange) > 0;
    });
    // The font is restored before the check, so a failure leaves no larger font behind for later
    // tests.
    QGuiApplication::setFont(font);
    EXPECT_TRUE(delivered);
}

TEST_F(Win32WindowTest, MovingToAMonitorWithAnotherDpiTakesTheSuggestedGeometry) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("halvane", {10, 10}, {640, 400}));
    QQuickWindow* top = window.top_window();
    // The offscreen platform reports moves of shown windows only.
    window.ShowNormal();
    // Moves the window onto dense at the same logical size. Exactly one DPI change is expected.
    top->setGeometry(QRect(ScreenNamed("dense")->geometry().topLeft() + QPoint(50, 50), top->size()));
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return std::ranges::count(window.messages, WindowMessageType::kDpiChanged) == 1;
    }));
    // The logical size stays, so the window covers one and a half times the pixels.
    EXPECT_EQ(top->size(), QSize(640, 400));
    EXPECT_DOUBLE_EQ(top->devicePixelRatio(), 1.5);

    // The suggested geometry is taken as it is, without activating the window.
    window.Send({WindowMessageType::kDpiChanged, QRect(2000, 100, 500, 300)});
    EXPECT_TRUE(ProcessEventsUntil([&] { return top->geometry() == QRect(2000, 100, 500, 300); }));
    // Taking the suggested geometry must not activate the window.
    EXPECT_FALSE(top->isActive());
}

TEST_F(Win32WindowTest, ClosingDestroysTheWindowAndEndsTheEventLoop) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateHidden("halvane", {10, 10}, {320, 200}));
    // Closing now ends the event loop. The close is queued so that it runs only once exec has
    // started.
    window.QuitWhenClosed(true);
    window.ShowNormal();
    QPointer<QQuickWindow> top = window.top_window();
    const int destroys_before = window.before_destroy_calls;

    int exit_code = -1;
    QMetaObject::invokeMethod(top, [&] { top->close(); }, Qt::QueuedConnection);
    exit_code = QGuiApplication::exec();

    EXPECT_EQ(exit_code, 0);
    // After exec returns: no top window is left, BeforeDestroy ran exactly once more, and the
    // QQuickWindow itself was deleted.
    EXPECT_EQ(window.top_window(), nullptr);
    EXPECT_EQ(window.before_destroy_calls, destroys_before + 1);
    EXPECT_TRUE(top.isNull());
}

}  // namespace
}  // namespace halvane::host
