#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "event_loop.hpp"
#include "qt_printing.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {
namespace {

using testing::runEventsFor;
using testing::waitUntil;
using namespace std::chrono_literals;

TEST(Messenger, ShowsBarsOneAtATimeInOrderForTheirTime) {
    constexpr auto standard = 600ms;
    constexpr auto own = 50ms;
    Messenger messenger(standard);
    QStringList shown;
    QList<bool> floating;
    QList<qint64> shownAt;  // milliseconds
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&messenger, &Messenger::currentChanged, [&] {
        if (messenger.shown()) {
            shown.append(messenger.text());
            floating.append(messenger.floating());
            shownAt.append(clock.elapsed());
        }
    });
    messenger.showBar(MessageBar::plain(QStringLiteral("first")));
    messenger.showBar(MessageBar::floatingBar(QStringLiteral("second"), own));
    messenger.showBar(MessageBar::plain(QStringLiteral("third")));
    EXPECT_EQ(messenger.text(), QStringLiteral("first"));
    EXPECT_EQ(messenger.queuedTexts(), (QStringList{QStringLiteral("second"), QStringLiteral("third")}));

    ASSERT_TRUE(waitUntil([&] { return !messenger.shown(); }, 10s));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(floating, (QList<bool>{false, true, false}));
    ASSERT_EQ(shownAt.size(), 3);
    // The standard time, then the bar's own time: a coarse timer may fire up to 5% early (and the
    // clock reads whole milliseconds), and a busy machine only makes a bar stay longer, so the
    // bar's own time is told from the standard one by a bound far above it.
    EXPECT_GE(shownAt[1] - shownAt[0], standard.count() * 9 / 10);
    EXPECT_GE(shownAt[2] - shownAt[1], own.count() * 9 / 10);
    EXPECT_LT(shownAt[2] - shownAt[1], standard.count());
}

TEST(Messenger, ABarWithAnActionStaysUntilDismissedOrUsed) {
    Messenger messenger(50ms);
    int retries = 0;
    auto retryBar = [&] {
        return MessageBar::withAction(QStringLiteral("Connect"), QStringLiteral("Retry"), [&] { ++retries; });
    };
    messenger.showBar(retryBar());
    messenger.showBar(MessageBar::plain(QStringLiteral("later")));
    runEventsFor(200ms);  // four standard times: a fixed time, since it shows that the bar stays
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
