// What the main screen does by itself when it opens: the connect-on-launch preselection, the
// sign-in token's expiry check and the default gateway, against the fake web API.

#include <gtest/gtest.h>

#include "debug_lines.hpp"
#include "nuv_page_fixture.hpp"
#include "pages/default_gateway.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::NuvPageFixture;
using testing::runEventsFor;
using testing::waitUntil;
using namespace std::chrono_literals;

// A fixed clock in milliseconds, handed to every page through options(), so that the expiry cases
// can sit exactly on, just before and just after this instant.
constexpr qint64 kNow = 1'750'000'000'123;

// The node that tests save as last_connected_node_json; the screen reads it back with an empty
// domain, so the tests compare against a copy whose domain is cleared.
const NuvNode kStoredNode{.id = QStringLiteral("12"),
                          .title = QStringLiteral("Frankfurt"),
                          .subtitle = QStringLiteral("Germany"),
                          .detail = QStringLiteral("de1.gw.example.net:8443"),
                          .flag = QString(),
                          .gatewayLabel = QStringLiteral("Frankfurt"),
                          .hub = QStringLiteral("Europe"),
                          .domain = QString(),
                          .recommended = false};

// The fake web API's default gateway, as the main screen reads it.
const NuvNode kFakeDefaultGateway{.id = QStringLiteral("11"),
                                  .title = QStringLiteral("Tokyo 1"),
                                  .subtitle = QStringLiteral("Asia"),
                                  .detail = QStringLiteral("jp1.gw.example.net:443"),
                                  .flag = QStringLiteral("https://img.example.net/flags/jp.png"),
                                  .gatewayLabel = QStringLiteral("Tokyo 1"),
                                  .hub = QStringLiteral("Asia"),
                                  .domain = QStringLiteral("jp1.gw.example.net"),
                                  .recommended = true};

// One fake web API serves the whole suite and is reset before each test, while each test gets its
// own page fixture on the fixed clock; tests that need other saved preferences build a fresh
// fixture of their own.
class NuvPageStartupTest : public ::testing::Test {
protected:
    // The page member's initializer reads web->baseUrl(), so the server must exist before any test
    // object is built, which gtest's suite setup ensures.
    static void SetUpTestSuite() { web = new FakeWebApi(); }
    static void TearDownTestSuite() { delete web; }

    void SetUp() override {
        ASSERT_TRUE(web->started());
        // Clears the recorded requests and any answers set by earlier tests, so counts such as
        // webRequestsTo see only this test's traffic.
        web->reset();
        page.frame.router()->go(QStringLiteral("/"));
    }

    static NuvPageOptions options() {
        NuvPageOptions options;
        // Every time check on the page reads kNow, so the outcome does not depend on the machine's
        // clock.
        options.currentTimeMs = [] { return kNow; };
        return options;
    }

    // Signs in at the fake web API, which saves the token its other endpoints expect.
    void signIn() {
        const ApiResult answer = QCoro::waitFor(
            ApiService::web().webLogin(QStringLiteral("user@example.com"), QStringLiteral("correct horse")));
        ASSERT_TRUE(answer && answer->ok);
    }

    // Writes both preferences the connect-on-launch path reads; the node text is stored as UTF-8
    // bytes.
    void storeLastNode(bool connectOnLaunch, const QString& storedJson) {
        page.savePreference(QStringLiteral("connect_on_launch"), connectOnLaunch);
        page.savePreference(QStringLiteral("last_connected_node_json"), toUtf8(storedJson));
    }

    // Counts exact path matches only, so a request whose path carries a query string is not
    // counted.
    qsizetype webRequestsTo(const QString& path) const {
        qsizetype count = 0;
        for (const auto& request : web->requests()) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    static FakeWebApi* web;
    // The local service is never asked at start; nothing listens there.
    NuvPageFixture page{web->baseUrl(), QStringLiteral("http://127.0.0.1:9"), options()};
};

FakeWebApi* NuvPageStartupTest::web = nullptr;

TEST_F(NuvPageStartupTest, ConnectOnLaunchPreselectsTheStoredNodeAndConnectsNothing) {
    // A connectOnLaunch of nullopt means the preference is never saved. Only whether debugLine is
    // empty is checked: a non-empty one means exactly one "failed to parse" line is expected.
    struct Case {
        const char* name;
        std::optional<bool> connectOnLaunch;
        QString storedJson;
        bool preselected;
        QString debugLine;
    };
    const QString stored = QString::fromStdString(kStoredNode.toJson().dump());
    const Case cases[] = {
        {"set with a stored node", true, stored, true, {}},
        {"not set", false, stored, false, {}},
        {"absent", std::nullopt, stored, false, {}},
        {"set without a stored node", true, QString(), false, {}},
        {"set with a damaged node", true, QStringLiteral("{\"id\":"), false,
         QStringLiteral("failed to parse last_connected_node_json: ")},
        {"set with a member of another kind", true, QStringLiteral(R"({"id":12})"), false,
         QStringLiteral("failed to parse last_connected_node_json: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so preferences saved by one case cannot reach the next.
        NuvPageFixture fresh(web->baseUrl(), QStringLiteral("http://127.0.0.1:9"), options());
        if (c.connectOnLaunch) {
            fresh.savePreference(QStringLiteral("connect_on_launch"), *c.connectOnLaunch);
        }
        // Saved in every case, so that only the flag or the text decides; an empty text stands for
        // no stored node.
        fresh.savePreference(QStringLiteral("last_connected_node_json"), toUtf8(c.storedJson));
        // Started before open() so that lines written while the screen opens are captured.
        testing::DebugLineCapture debug;
        NuvPageState& state = fresh.open();
        NuvNode expected = kStoredNode;
        expected.domain.clear();
        // When preselected, both the selected and the default node are the stored one, domain
        // cleared; otherwise both stay kEmptyNuvNode.
        EXPECT_EQ(state.selectedNode(), c.preselected ? expected : kEmptyNuvNode);
        EXPECT_EQ(state.defaultNode(), c.preselected ? expected : kEmptyNuvNode);
        EXPECT_EQ(state.selectedNodeTitle(), c.preselected ? QStringLiteral("Frankfurt") : QString());
        // Disconnected in every case: preselecting a node never starts a connection.
        EXPECT_EQ(state.shownStatus(), NuvStatus::disconnected);
        EXPECT_EQ(debug.linesStartingWith(QStringLiteral("failed to parse")).size(), c.debugLine.isEmpty() ? 0 : 1);
    }

    testing::DebugLineCapture debug;
    NuvPageFixture damaged(web->baseUrl(), QStringLiteral("http://127.0.0.1:9"), options());
    // A text where a boolean is expected gives exactly one load error line.
    damaged.savePreference(QStringLiteral("connect_on_launch"), QStringLiteral("yes").toStdString());
    damaged.open();
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("error loading connect_on_launch prefs: ")).size(), 1);
}

TEST_F(NuvPageStartupTest, AnExpiredTokenIsRemovedAndTheScreenGoesToSignIn) {
    struct Case {
        const char* name;
        qint64 expiresAt;
        bool expired;
    };
    // The boundary is inclusive: a token expiring at kNow itself counts as expired, one at kNow +
    // 1 does not.
    const Case cases[] = {
        {"expires this millisecond", kNow, true},
        {"expired before", kNow - 1, true},
        {"expires next millisecond", kNow + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NuvPageFixture fresh(web->baseUrl(), QStringLiteral("http://127.0.0.1:9"), options());
        fresh.frame.router()->go(QStringLiteral("/"));
        QCoro::waitFor(fresh.test.settings().setString(QStringLiteral("token"), QStringLiteral("tok")));
        fresh.savePreference(QStringLiteral("token_expires_at"), c.expiresAt);
        fresh.savePreference(QStringLiteral("user_nickname"), "Tester");
        fresh.savePreference(QStringLiteral("user_avatar"), "https://img.example.net/a.png");
        fresh.savePreference(QStringLiteral("invite_code"), "INV123");
        NuvPageState& state = fresh.open();
        // Runs the check directly instead of waiting for the first frame, so the results below are
        // complete when it returns.
        QCoro::waitFor(state._checkTokenValidity());

        // An expired token takes the token, nickname, avatar and expiry time with it, while the
        // invite code survives both outcomes.
        EXPECT_EQ(fresh.savedText(QStringLiteral("token")).has_value(), !c.expired);
        EXPECT_EQ(fresh.savedText(QStringLiteral("user_nickname")).has_value(), !c.expired);
        EXPECT_EQ(fresh.savedText(QStringLiteral("user_avatar")).has_value(), !c.expired);
        EXPECT_EQ(QCoro::waitFor(fresh.test.settings().getInt(QStringLiteral("token_expires_at")))->has_value(),
                  !c.expired);
        EXPECT_EQ(fresh.savedText(QStringLiteral("invite_code")), QStringLiteral("INV123"));
        // Expiry sends the router to "/login" and shows one bar; a valid token leaves the screen
        // at "/" without a bar.
        EXPECT_EQ(fresh.frame.router()->location(), c.expired ? QStringLiteral("/login") : QStringLiteral("/"));
        EXPECT_EQ(fresh.bars, c.expired ? QStringList{QStringLiteral("Session expired, please sign in again")}
                                        : QStringList{});
    }
}

TEST_F(NuvPageStartupTest, TheExpiryCheckSpeaksChineseAndLeavesATokenWithoutEndAlone) {
    QCoro::waitFor(page.test.settings().setString(QStringLiteral("token"), QStringLiteral("tok")));
    NuvPageState& state = page.open();
    // With a token but no token_expires_at, the check keeps the token and stays on "/".
    QCoro::waitFor(state._checkTokenValidity());
    EXPECT_EQ(page.savedText(QStringLiteral("token")), QStringLiteral("tok"));
    EXPECT_EQ(page.frame.router()->location(), QStringLiteral("/"));

    // Saved after opening: the second check reads the expiry when it runs, not when the screen
    // opened.
    page.savePreference(QStringLiteral("token_expires_at"), kNow);
    TessmoorAppState::setLocale(&page.frame, QLocale(QLocale::Chinese, QLocale::China));
    QCoro::waitFor(state._checkTokenValidity());
    // After the locale switch the expiry text comes out in Chinese, both in the recorded bars and
    // in the messenger's current text.
    EXPECT_EQ(page.bars, QStringList{QStringLiteral("登录已过期，请重新登录")});
    EXPECT_EQ(page.frame.messenger().text(), QStringLiteral("登录已过期，请重新登录"));
    EXPECT_EQ(page.frame.router()->location(), QStringLiteral("/login"));
}

TEST_F(NuvPageStartupTest, TheDefaultGatewayBecomesTheRecommendedAndSelectedNode) {
    signIn();
    testing::DebugLineCapture debug;
    NuvPageState& state = page.open();
    QCoro::waitFor(state._fetchDefaultGatewayIfLoggedIn());
    EXPECT_EQ(state.defaultNode(), kFakeDefaultGateway);
    EXPECT_EQ(state.selectedNode(), kFakeDefaultGateway);
    // The debug line begins with the record as JSON, its id first.
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("fetched default gateway: {\"id\":\"11\"")).size(), 1);
    EXPECT_TRUE(page.bars.isEmpty());
}

TEST_F(NuvPageStartupTest, WithConnectOnLaunchTheStoredNodeStaysSelected) {
    signIn();
    storeLastNode(true, QString::fromStdString(kStoredNode.toJson().dump()));
    NuvPageState& state = page.open();
    QCoro::waitFor(state._fetchDefaultGatewayIfLoggedIn());
    // The gateway still becomes the default node, but with connect-on-launch set the stored node
    // keeps the selection.
    EXPECT_EQ(state.defaultNode(), kFakeDefaultGateway);
    NuvNode stored = kStoredNode;
    stored.domain.clear();
    EXPECT_EQ(state.selectedNode(), stored);

    // A stored text that cannot be read counts as no stored node.
    storeLastNode(true, QStringLiteral("not json"));
    testing::DebugLineCapture debug;
    // A stored text that cannot be parsed is logged under its own message and the gateway becomes
    // the selected node.
    QCoro::waitFor(state._fetchDefaultGatewayIfLoggedIn());
    EXPECT_EQ(state.selectedNode(), kFakeDefaultGateway);
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("failed to parse last_connected_node_json in fetchDefaultGateway: "))
                  .size(),
              1);
}

TEST_F(NuvPageStartupTest, AnAnswerWithoutRecordAsksForALocationAndOneWithoutMoreChangesNothing) {
    signIn();
    NuvPageState& state = page.open();
    // An answer whose data is null asks the user for a location through a bar and selects nothing.
    web->setAnswer(QStringLiteral("/api/tessmoor/Gateway/getDefaultGateway"), 200, QStringLiteral("application/json"),
                   R"({"code":1,"msg":"ok","data":null})");
    QCoro::waitFor(state._fetchDefaultGatewayIfLoggedIn());
    EXPECT_EQ(page.bars, QStringList{QStringLiteral("Select a location")});
    EXPECT_EQ(state.selectedNode(), kEmptyNuvNode);

    // The record lacks a "more" member, so no node can be built from it: no second bar, and both
    // nodes stay empty.
    web->setAnswer(QStringLiteral("/api/tessmoor/Gateway/getDefaultGateway"), 200, QStringLiteral("application/json"),
                   R"({"code":1,"msg":"ok","data":{"id":"11","name":"Tokyo 1","domain":"jp1.gw.example.net",
                      "gateway_port":"443","region":"Asia"}})");
    QCoro::waitFor(state._fetchDefaultGatewayIfLoggedIn());
    EXPECT_EQ(page.bars.size(), 1);
    EXPECT_EQ(state.selectedNode(), kEmptyNuvNode);
    EXPECT_EQ(state.defaultNode(), kEmptyNuvNode);
}

TEST_F(NuvPageStartupTest, WithoutATokenNothingIsFetchedButTheUpdateCheck) {
    NuvPageState& state = page.open();
    QCoro::waitFor(state._fetchDefaultGatewayIfLoggedIn());
    state._afterFirstFrame();
    // The update check is the only request sent without a token; the wait allows five seconds for
    // it to start.
    ASSERT_TRUE(waitUntil([&] { return !web->requests().isEmpty(); }, 5s));
    runEventsFor(200ms);  // a fixed time, since it shows that no other request follows
    ASSERT_EQ(web->requests().size(), 1);
    // The update check's path carries a query string, hence the prefix match.
    EXPECT_TRUE(web->requests()[0].path.startsWith(QStringLiteral("/api/tessmoor/Version/checkClientUpdate?")));
    EXPECT_TRUE(page.bars.isEmpty());
    EXPECT_EQ(state.selectedNode(), kEmptyNuvNode);
}

TEST_F(NuvPageStartupTest, AfterTheFirstFrameTheTokenIsCheckedAndTheDefaultGatewayFetched) {
    signIn();
    // An expiry 1000 ms after kNow keeps the token valid, so the first frame fetches the default
    // gateway once and the screen stays on "/".
    page.savePreference(QStringLiteral("token_expires_at"), kNow + 1000);
    NuvPageState& state = page.open();
    state._afterFirstFrame();
    EXPECT_TRUE(waitUntil([&] { return state.defaultNode().id == QLatin1String("11"); }));
    EXPECT_EQ(webRequestsTo(QStringLiteral("/api/tessmoor/Gateway/getDefaultGateway")), 1);
    EXPECT_EQ(page.frame.router()->location(), QStringLiteral("/"));
}

TEST(DefaultGatewayNode, ReadsEveryValueInItsTextForm) {
    // Numbers in the record are read as text: id 7 becomes "7" and the detail becomes
    // "os.example.net:4443".
    const Json record = Json::parse(R"({"id":7,"name":"Osaka","region":"","domain":"os.example.net",
        "gateway_port":4443,"protocol":"anyconnect","more":{"thumbnail":"https://img.example.net/os.png"}})");
    const auto node = defaultGatewayNode(record);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->id, QStringLiteral("7"));
    EXPECT_EQ(node->detail, QStringLiteral("os.example.net:4443"));
    // An empty region gives the hub "Gateway", and a node built from the default gateway is always
    // marked recommended.
    EXPECT_EQ(node->hub, QStringLiteral("Gateway"));
    EXPECT_TRUE(node->recommended);

    // A null name falls back to "Unknown", no domain and no port leave just ":", and a "more"
    // without a thumbnail gives no flag.
    const auto sparse = defaultGatewayNode(Json::parse(R"({"name":null,"more":{}})"));
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->title, QStringLiteral("Unknown"));
    EXPECT_EQ(sparse->gatewayLabel, QStringLiteral("Unknown"));
    EXPECT_EQ(sparse->detail, QStringLiteral(":"));
    EXPECT_EQ(sparse->flag, QString());

    // A "more" member that is missing, null or an array yields no node at all.
    for (const char* withoutMore : {R"({"id":"1"})", R"({"id":"1","more":null})", R"({"id":"1","more":[]})"}) {
        EXPECT_FALSE(defaultGatewayNode(Json::parse(withoutMore))) << withoutMore;
    }
    // Only an object under "data" counts as a record; a text there, or a top level that is not an
    // object, gives nullopt.
    EXPECT_EQ(defaultGatewayRecord(Json::parse(R"({"code":1,"data":{"id":"1"}})")), Json::parse(R"({"id":"1"})"));
    EXPECT_EQ(defaultGatewayRecord(Json::parse(R"({"code":1,"data":"none"})")), std::nullopt);
    EXPECT_EQ(defaultGatewayRecord(Json::parse(R"([1])")), std::nullopt);
}

}  // namespace
}  // namespace halvane::ui
