#include <gtest/gtest.h>

#include "qt_printing.hpp"
#include "router/app_router.hpp"
#include "router/navigation.hpp"

namespace halvane::ui {
namespace {

TEST(AppRouter, ThreePathsAndTheErrorPage) {
    auto router = AppRouter::createRouter();
    EXPECT_EQ(router->location(), QStringLiteral("/"));
    EXPECT_EQ(router->resolve(QStringLiteral("/")).page, pageUrl(QStringLiteral("NuvPage.qml")));
    EXPECT_EQ(router->resolve(QStringLiteral("/login")).page, pageUrl(QStringLiteral("LoginPage.qml")));
    // "/nuv" is the main screen again, built the same way as "/".
    EXPECT_EQ(router->resolve(QStringLiteral("/nuv")).page, router->resolve(QStringLiteral("/")).page);
    EXPECT_EQ(router->resolve(QStringLiteral("/nuv")).properties.value(QStringLiteral("location")),
              QStringLiteral("/nuv"));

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
    QObject::connect(router.get(), &AppRouter::stackReplaced,
                     [&](const QUrl&, const QVariantMap& properties) { replaced.append(properties); });
    router->go(QStringLiteral("/"));
    router->push(pageUrl(QStringLiteral("A.qml")));
    router->push(pageUrl(QStringLiteral("B.qml")));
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
    QCoro::Task<QVariant> chosen = router->pushForResult(pageUrl(QStringLiteral("NodeSelection.qml")));
    EXPECT_EQ(router->depth(), 2);
    EXPECT_TRUE(router->maybePop(QStringLiteral("node 12")));
    EXPECT_EQ(QCoro::waitFor(chosen), QVariant(QStringLiteral("node 12")));
    // The last page is not closed.
    EXPECT_FALSE(router->maybePop());
    EXPECT_EQ(router->depth(), 1);

    // A page dropped with the stack hands back nothing.
    QCoro::Task<QVariant> dropped = router->pushForResult(pageUrl(QStringLiteral("Settings.qml")));
    router->go(QStringLiteral("/nuv"));
    EXPECT_FALSE(QCoro::waitFor(dropped).isValid());
}

TEST(MaybePopOrGoHome, ClosesThePageOrGoesHome) {
    auto router = AppRouter::createRouter();
    router->go(QStringLiteral("/login"));
    router->push(pageUrl(QStringLiteral("Article.qml")));
    maybePopOrGoHome(*router);
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    maybePopOrGoHome(*router);
    EXPECT_EQ(router->location(), QStringLiteral("/"));
}

}  // namespace
}  // namespace halvane::ui
