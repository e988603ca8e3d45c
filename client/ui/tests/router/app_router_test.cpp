/*
 * Tests how AppRouter maps paths to pages and keeps its page stack. `go` replaces the whole stack;
 * `push` and `pushForResult` add pages, and the latter's task completes when the page leaves.
 * `maybePop` never removes the bottom page, and `closePage` on a covered page waits until the
 * pages above it are gone. Dialogs are dismissed when the page they belong to leaves the top.
 * Coroutine results are collected with `QCoro::waitFor`.
 */
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <functional>

#include "app.hpp"
#include "qt_printing.hpp"
#include "router/app_router.hpp"
#include "router/navigation.hpp"
#include "test_context.hpp"
#include "widgets/app_dialog.hpp"

namespace halvane::ui {
namespace {

TEST(AppRouter, ThreePathsAndTheErrorPage) {
    auto router = AppRouter::createRouter();
    EXPECT_EQ(router->location(), QStringLiteral("/"));
    EXPECT_EQ(router->resolve(QStringLiteral("/")).page, pageUrl(QStringLiteral("NuvPage.qml")));
    EXPECT_EQ(router->resolve(QStringLiteral("/login")).page, pageUrl(QStringLiteral("LoginPage.qml")));
    // "/nuv" is the main screen again, built the same way as "/".
    EXPECT_EQ(router->resolve(QStringLiteral("/nuv")).page, router->resolve(QStringLiteral("/")).page);
    // The resolved page gets the location it was reached by as a property, so "/" and "/nuv" build
    // the same page told apart by this value.
    EXPECT_EQ(router->resolve(QStringLiteral("/nuv")).properties.value(QStringLiteral("location")),
              QStringLiteral("/nuv"));

    // Matching is exact and case-sensitive, so an unknown path, an extra segment, the empty string
    // and "/NUV" all reach the error page with the location in its text.
    for (const char* location : {"/settings", "/login/extra", "", "/NUV"}) {
        const auto destination = router->resolve(QString::fromLatin1(location));
        EXPECT_EQ(destination.page, pageUrl(QStringLiteral("NotFoundPage.qml"))) << location;
        EXPECT_EQ(destination.properties.value(QStringLiteral("errorText")).toString(),
                  QStringLiteral("no routes for location: ") + QString::fromLatin1(location));
    }
}

TEST(AppRouter, GoingToAPathReplacesTheStack) {
    auto router = AppRouter::createRouter();
    QList<QVariantMap> replaced;
    // `stackReplaced` is emitted once per `go`; the two `go` calls below give two entries.
    QObject::connect(router.get(), &AppRouter::stackReplaced,
                     [&](const QUrl&, const QVariantMap& properties) { replaced.append(properties); });
    router->go(QStringLiteral("/"));
    router->push(pageUrl(QStringLiteral("A.qml")));
    router->push(pageUrl(QStringLiteral("B.qml")));
    // The depth of 3 is the root page plus two pushes; the following `go` cuts the stack back to a
    // single page.
    EXPECT_EQ(router->depth(), 3);
    router->go(QStringLiteral("/login"));
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    ASSERT_EQ(replaced.size(), 2);
    EXPECT_EQ(replaced.last().value(QStringLiteral("location")), QStringLiteral("/login"));
}

TEST(AppRouter, PushedPageHandsItsResultBack) {
    auto router = AppRouter::createRouter();
    router->go(QStringLiteral("/"));
    // The returned task completes when this page is popped, carrying the value passed to
    // `maybePop`.
    QCoro::Task<QVariant> chosen = router->pushForResult(pageUrl(QStringLiteral("NodeSelection.qml")));
    EXPECT_EQ(router->depth(), 2);
    EXPECT_TRUE(router->maybePop(QStringLiteral("node 12")));
    EXPECT_EQ(QCoro::waitFor(chosen), QVariant(QStringLiteral("node 12")));
    // The last page is not closed.
    EXPECT_FALSE(router->maybePop());
    EXPECT_EQ(router->depth(), 1);

    // A page dropped with the stack hands back nothing.
    QCoro::Task<QVariant> dropped = router->pushForResult(pageUrl(QStringLiteral("Settings.qml")));
    // Replacing the stack drops the pushed page, and its pending task completes with an invalid
    // QVariant.
    router->go(QStringLiteral("/nuv"));
    EXPECT_FALSE(QCoro::waitFor(dropped).isValid());
}

TEST(MaybePopOrGoHome, ClosesThePageOrGoesHome) {
    auto router = AppRouter::createRouter();
    router->go(QStringLiteral("/login"));
    router->push(pageUrl(QStringLiteral("Article.qml")));
    // At depth 2 this pops Article and keeps "/login"; the second call, at depth 1, goes to "/"
    // instead.
    maybePopOrGoHome(*router);
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    maybePopOrGoHome(*router);
    EXPECT_EQ(router->location(), QStringLiteral("/"));
}

TEST(AppRouter, APageClosedWhileCoveredGoesWhenThePageAboveIsClosed) {
    auto router = AppRouter::createRouter();
    router->go(QStringLiteral("/"));
    // Page ids stay valid while other pages are pushed over them, so `closePage` can name a
    // covered page later.
    const int home = router->topPageId();
    QCoro::Task<QVariant> settings = router->pushForResult(pageUrl(QStringLiteral("Settings.qml")));
    const int settingsPage = router->topPageId();
    router->push(pageUrl(QStringLiteral("Article.qml")));
    int popped = 0;
    QObject::connect(router.get(), &AppRouter::pagePopped, [&] { ++popped; });

    // The page opened over it stays; the bottom page never closes.
    EXPECT_TRUE(router->closePage(settingsPage, QStringLiteral("signed out")));
    EXPECT_FALSE(router->closePage(home));
    EXPECT_EQ(router->depth(), 3);
    EXPECT_FALSE(settings.isReady());

    // Closing the page above takes the covered one along, with its result.
    EXPECT_TRUE(router->maybePop());
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(popped, 2);
    EXPECT_EQ(router->topPageId(), home);
    EXPECT_EQ(QCoro::waitFor(std::move(settings)), QVariant(QStringLiteral("signed out")));
    // A page that is already gone is no longer found, so closing it again returns false.
    EXPECT_FALSE(router->closePage(settingsPage));

    // A page on top closes at once; a replaced stack forgets what was to close.
    router->push(pageUrl(QStringLiteral("Settings.qml")));
    // A page on top is closed at once rather than marked.
    EXPECT_TRUE(router->closePage(router->topPageId()));
    EXPECT_EQ(router->depth(), 1);
    router->push(pageUrl(QStringLiteral("Settings.qml")));
    const int covered = router->topPageId();
    router->push(pageUrl(QStringLiteral("Article.qml")));
    // The mark on this covered page is cleared by the `go` below. The Settings page pushed
    // afterwards is therefore not taken along by `maybePop`, leaving depth 2.
    router->closePage(covered);
    router->go(QStringLiteral("/"));
    router->push(pageUrl(QStringLiteral("Settings.qml")));
    router->push(pageUrl(QStringLiteral("Article.qml")));
    EXPECT_TRUE(router->maybePop());
    EXPECT_EQ(router->depth(), 2);
}

TEST(AppRouter, LeavingAPageDismissesItsDialog) {
    // Each case changes the stack while a dialog is shown over Account, the top page, and says
    // whether that dialog must be dismissed.
    struct Case {
        const char* name;
        std::function<void(AppRouter&, int coveredPage)> change;
        bool dismissed;
    };
    const std::vector<Case> cases{
        {"another path", [](AppRouter& r, int) { r.go(QStringLiteral("/login")); }, true},
        {"a page pushed over it", [](AppRouter& r, int) { r.push(pageUrl(QStringLiteral("Article.qml"))); }, true},
        {"the page closed", [](AppRouter& r, int) { r.maybePop(); }, true},
        {"a page beneath it closed", [](AppRouter& r, int covered) { r.closePage(covered); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestContext test;
        QQmlEngine engine;
        // The app state joins the router and the dialogs, which is what lets stack changes dismiss
        // a dialog.
        TessmoorAppState frame(engine, test.settings());
        AppRouter& router = *frame.router();
        router.go(QStringLiteral("/"));
        router.push(pageUrl(QStringLiteral("Settings.qml")));
        const int covered = router.topPageId();
        router.push(pageUrl(QStringLiteral("Account.qml")));
        QCoro::Task<std::optional<QString>> answer =
            frame.dialogs().ask({QStringLiteral("Sign Out"), QStringLiteral("Sure?"), {{QStringLiteral("Sign Out"), QStringLiteral("yes")}}});
        ASSERT_TRUE(frame.dialogs().shown());

        // `go`, a push and a pop each move Account off the top; closing the covered Settings page
        // only marks it, so Account and its dialog stay.
        c.change(router, covered);
        EXPECT_EQ(frame.dialogs().shown(), !c.dismissed);
        EXPECT_EQ(answer.isReady(), c.dismissed);
        // This dismisses the dialog in the one case where the stack change left it shown, so every
        // case ends with the answer resolving to nullopt.
        frame.dialogs().dismiss();
        EXPECT_EQ(QCoro::waitFor(std::move(answer)), std::nullopt);
    }
}

}  // namespace
}  // namespace halvane::ui
