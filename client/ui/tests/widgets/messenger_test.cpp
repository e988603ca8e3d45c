#include <gtest/gtest.h>

#include "event_loop.hpp"
#include "qt_printing.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {
namespace {

using testing::runEventsFor;
using testing::waitUntil;
using namespace std::chrono_literals;

TEST(Messenger, ShowsBarsOneAtATimeInOrderForTheirTime) {
    Messenger messenger(200ms);
    QStringList shown;
    QObject::connect(&messenger, &Messenger::currentChanged, [&] {
        if (messenger.shown()) {
            shown.append(messenger.text());
        }
    });
    messenger.showBar(MessageBar::plain(QStringLiteral("first")));
    messenger.showBar(MessageBar::floatingBar(QStringLiteral("second"), 50ms));
    messenger.showBar(MessageBar::plain(QStringLiteral("third")));
    EXPECT_EQ(messenger.text(), QStringLiteral("first"));
    EXPECT_EQ(messenger.queuedTexts(), (QStringList{QStringLiteral("second"), QStringLiteral("third")}));

    // The standard time, then the bar's own time.
    runEventsFor(120ms);
    EXPECT_EQ(messenger.text(), QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return messenger.text() == QLatin1String("second"); }, 1s));
    EXPECT_TRUE(messenger.floating());
    ASSERT_TRUE(waitUntil([&] { return messenger.text() == QLatin1String("third"); }, 150ms));
    EXPECT_FALSE(messenger.floating());
    ASSERT_TRUE(waitUntil([&] { return !messenger.shown(); }, 1s));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST(Messenger, ABarWithAnActionStaysUntilDismissedOrUsed) {
    Messenger messenger(50ms);
    int retries = 0;
    auto retryBar = [&] {
        return MessageBar::withAction(QStringLiteral("Connect"), QStringLiteral("Retry"), [&] { ++retries; });
    };
    messenger.showBar(retryBar());
    messenger.showBar(MessageBar::plain(QStringLiteral("later")));
    runEventsFor(200ms);
    EXPECT_EQ(messenger.text(), QStringLiteral("Connect"));
    EXPECT_EQ(messenger.actionLabel(), QStringLiteral("Retry"));

    messenger.runAction();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(messenger.text(), QStringLiteral("later"));
    ASSERT_TRUE(waitUntil([&] { return !messenger.shown(); }, 1s));

    messenger.showBar(retryBar());
    messenger.dismiss();
    EXPECT_FALSE(messenger.shown());
    EXPECT_EQ(retries, 1);
}

TEST(Messenger, HidingTheCurrentBarShowsTheNextAndAnActionMayShowItsOwnBar) {
    Messenger messenger;
    messenger.hideCurrentBar();
    EXPECT_FALSE(messenger.shown());
    messenger.showBar(MessageBar::withAction(QStringLiteral("Retry me"), QStringLiteral("Retry"), [&] {
        messenger.hideCurrentBar();
        messenger.showBar(MessageBar::plain(QStringLiteral("Connecting")));
    }));
    messenger.runAction();
    EXPECT_EQ(messenger.text(), QStringLiteral("Connecting"));
    EXPECT_TRUE(messenger.queuedTexts().isEmpty());
}

}  // namespace
}  // namespace halvane::ui
