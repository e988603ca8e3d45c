// The repeating figures of the main screen in the real frame of app.so: they move while the screen
// is what the window shows, hold still while the window is minimised or hidden or another page
// covers the screen, and move on once the screen is shown again.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "event_loop.hpp"
#include "pages/privacy_page_state.hpp"
#include "shown_frame.hpp"
#include "test_context.hpp"
#include "widgets/figures/connection_animation_state.hpp"
#include "widgets/figures/floating_shapes_state.hpp"

namespace halvane::ui {
namespace {

using testing::settle;
using testing::waitUntil;

class FigurePauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(shown.start(), QString());
        auto* glow = shown.window.contentItem()->findChild<ConnectionAnimationState*>();
        auto* shapes = shown.window.contentItem()->findChild<FloatingShapesState*>();
        ASSERT_TRUE(glow && shapes);
        controllers = {&glow->pulseController(), &glow->flowController(), &shapes->controller()};
    }

    std::vector<double> values() const {
        std::vector<double> now;
        for (const FigureController* controller : controllers) {
            now.push_back(controller->value());
        }
        return now;
    }

    bool allStill() const {
        return std::none_of(controllers.begin(), controllers.end(), [](auto* c) { return c->isAnimating(); });
    }

    // Every controller has moved on from where it was.
    bool allMoveOn() {
        const std::vector<double> before = values();
        return waitUntil([&] {
            const std::vector<double> now = values();
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (now[i] == before[i]) {
                    return false;
                }
            }
            return true;
        });
    }

    testing::TestContext test;
    testing::ShownFrame shown{QStringLiteral(HALVANE_APP_SO), test};
    std::vector<const FigureController*> controllers;
};

TEST_F(FigurePauseTest, FiguresMoveOnlyWhileTheMainScreenIsShown) {
    AppRouter& router = *shown.frame().router();
    struct Case {
        const char* name;
        std::function<void()> hide;
        std::function<void()> showAgain;
    };
    const Case cases[] = {
        {"minimised", [&] { shown.window.showMinimized(); }, [&] { shown.window.showNormal(); }},
        {"hidden", [&] { shown.window.hide(); }, [&] { shown.window.show(); }},
        {"covered by a page", [&] { showPrivacyPage(router, QStringLiteral("11")); }, [&] { router.maybePop(); }},
    };
    ASSERT_TRUE(allMoveOn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hide();
        ASSERT_TRUE(waitUntil([&] { return allStill(); }));
        const std::vector<double> held = values();
        settle();
        EXPECT_EQ(values(), held);

        c.showAgain();
        EXPECT_TRUE(allMoveOn());
    }
}

}  // namespace
}  // namespace halvane::ui
