// The main screen's choice of location: what it hands the node selection screen, and what it makes
// of the node the screen closes with.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "api/api_service.hpp"
#include "nuv_page_fixture.hpp"
#include "pages/nuv_settings_page_state.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::NuvPageFixture;

NuvNode chosenNode(const QString& id) {
    return NuvNode{.id = id, .title = "Node " + id, .subtitle = {}, .detail = "n" + id + ":443", .flag = {},
                   .gatewayLabel = {}, .hub = {}, .domain = {}, .recommended = false};
}

QStringList ids(const QList<NuvNode>& nodes) {
    QStringList result;
    for (const NuvNode& node : nodes) {
        result.append(node.id);
    }
    return result;
}

TEST(NuvPageLocation, ChosenNodesLeadTheRecentOnesAndTheAccountsListIsHandedOver) {
    FakeWebApi web;
    ASSERT_TRUE(web.started());
    NuvPageFixture fixture(web.baseUrl(), QStringLiteral("http://127.0.0.1:9"));
    NuvPageState& state = fixture.open();
    AppRouter& router = *fixture.frame.router();
    router.go(QStringLiteral("/"));
    QList<QVariantMap> handedOver;
    QObject::connect(&router, &AppRouter::pagePushed,
                     [&](const QUrl&, const QVariantMap& parameters) { handedOver.append(parameters); });

    // Not signed in: the web API gives no connected gateways, so the screen's own recent nodes go.
    auto choose = [&](const std::optional<NuvNode>& node) {
        QCoro::Task<void> dialog = state._showLocationDialog();
        EXPECT_TRUE(testing::waitUntil([&] { return router.depth() == 2; }));
        router.maybePop(node ? QVariant::fromValue(*node) : QVariant());
        QCoro::waitFor(std::move(dialog));
    };
    for (const char* id : {"1", "2", "3", "4", "2"}) {
        choose(chosenNode(QString::fromLatin1(id)));
    }
    EXPECT_EQ(state.selectedNode(), chosenNode(QStringLiteral("2")));
    EXPECT_EQ(ids(state.recentNodes()), (QStringList{"2", "4", "3"}));
    ASSERT_EQ(handedOver.size(), 5);
    EXPECT_EQ(ids(handedOver.last().value(QStringLiteral("recentNodes")).value<QList<NuvNode>>()),
              (QStringList{"4", "3", "2"}));
    EXPECT_EQ(handedOver.last().value(QStringLiteral("selectedNode")).value<NuvNode>(), chosenNode(QStringLiteral("4")));
    EXPECT_TRUE(handedOver.last().value(QStringLiteral("recommendedNodes")).value<QList<NuvNode>>().isEmpty());

    // Leaving the selection without a node changes nothing.
    choose(std::nullopt);
    EXPECT_EQ(state.selectedNode(), chosenNode(QStringLiteral("2")));

    // Signed in: the account's connected gateways, the selected one first.
    ASSERT_TRUE(QCoro::waitFor(ApiService::web().webLogin(QStringLiteral("user@example.com"),
                                                         QStringLiteral("correct horse"))).has_value());
    choose(std::nullopt);
    const QVariantMap& signedIn = handedOver.last();
    EXPECT_EQ(ids(signedIn.value(QStringLiteral("recentNodes")).value<QList<NuvNode>>()), (QStringList{"11", "12", "13"}));
}

TEST(NuvPageLocation, TapsWhileASelectionIsOpeningOrShownOpenNoSecondPage) {
    const QString connectedPath = QStringLiteral("/api/tessmoor/Gateway/getUserConnectedGatewaysList");
    FakeWebApi web;
    ASSERT_TRUE(web.started());
    NuvPageFixture fixture(web.baseUrl(), QStringLiteral("http://127.0.0.1:9"));
    NuvPageState& state = fixture.open();
    AppRouter& router = *fixture.frame.router();
    router.go(QStringLiteral("/"));
    int pushed = 0;
    QObject::connect(&router, &AppRouter::pagePushed, [&] { ++pushed; });
    auto recentRequests = [&] {
        return std::ranges::count_if(web.requests(), [&](const FakeWebApi::Request& request) {
            return request.path == connectedPath;
        });
    };

    // The card, then the card and its "more" button again while the recent nodes are on their way.
    web.holdAnswers(connectedPath);
    state.chooseLocation();
    ASSERT_TRUE(testing::waitUntil([&] { return recentRequests() == 1; }));
    state.chooseLocation();
    state.chooseLocation();
    web.holdAnswers({});
    ASSERT_TRUE(testing::waitUntil([&] { return router.depth() >= 2; }));
    // Fixed times, since they show that no second page and no second request come.
    testing::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(router.depth(), 2);
    EXPECT_EQ(pushed, 1);
    EXPECT_EQ(recentRequests(), 1);

    // And while the selection is shown.
    state.chooseLocation();
    testing::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(router.depth(), 2);
    EXPECT_EQ(recentRequests(), 1);

    // Once it has closed with a node, the card opens the next one.
    router.maybePop(QVariant::fromValue(chosenNode(QStringLiteral("7"))));
    ASSERT_TRUE(testing::waitUntil([&] { return state.selectedNode() == chosenNode(QStringLiteral("7")); }));
    state.chooseLocation();
    EXPECT_TRUE(testing::waitUntil([&] { return router.depth() == 2; }));
    EXPECT_EQ(pushed, 2);
}

TEST(NuvPageLocation, AnAnswerThatArrivesAfterTheUserMovedOnOpensNoPage) {
    const QString connectedPath = QStringLiteral("/api/tessmoor/Gateway/getUserConnectedGatewaysList");
    struct Case {
        const char* name;
        std::function<void(TessmoorAppState&)> moveOn;
    };
    const std::vector<Case> cases{
        {"Preferences opened", [](TessmoorAppState& frame) { openSettingsPage(*frame.router()); }},
        {"the close dialog opened", [](TessmoorAppState& frame) { frame.dialogs().ask({QStringLiteral("Window"), {}, {}}); }},
    };
    FakeWebApi web;
    ASSERT_TRUE(web.started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        web.reset();
        NuvPageFixture fixture(web.baseUrl(), QStringLiteral("http://127.0.0.1:9"));
        NuvPageState& state = fixture.open();
        AppRouter& router = *fixture.frame.router();
        router.go(QStringLiteral("/"));

        // The card, then somewhere else before the recent nodes have come.
        web.holdAnswers(connectedPath);
        QCoro::Task<std::optional<NuvNode>> selection = state._showNodeSelectionPage();
        ASSERT_TRUE(testing::waitUntil([&] { return !web.requests().isEmpty(); }));
        c.moveOn(fixture.frame);
        const int depth = router.depth();
        const bool dialogShown = fixture.frame.dialogs().shown();
        web.holdAnswers({});

        ASSERT_TRUE(testing::waitUntil([&] { return selection.isReady() || router.depth() > depth; }));
        ASSERT_EQ(router.depth(), depth);
        EXPECT_EQ(fixture.frame.dialogs().shown(), dialogShown);
        EXPECT_EQ(QCoro::waitFor(std::move(selection)), std::nullopt);
        fixture.frame.dialogs().dismiss();
    }
}

}  // namespace
}  // namespace halvane::ui
