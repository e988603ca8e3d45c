// The main screen's connection flow against a loopback stand-in for the local control service
// (answers the real service gives only in rare moments, or never on demand) and the fake web API.

#include <gtest/gtest.h>

#include "canned_http_server.hpp"
#include "debug_lines.hpp"
#include "held_credential_store.hpp"
#include "nuv_page_fixture.hpp"

namespace halvane::ui {
namespace {

using testing::CannedHttpServer;
using testing::FakeWebApi;
using testing::NuvPageFixture;
using testing::runEventsFor;
using testing::waitUntil;
using namespace std::chrono_literals;

// The service's answer to an accepted connect; SetUp makes it the default for /connect, and every
// test that reaches "connected" gets there on it.
const QByteArray kConnecting =
    R"({"ok":true,"status":"connecting","data":{"ok":true,"status":"connecting"},"error":null})";
// Although the service answers 200 with this body, "ok":false makes the page treat it as a failed
// connect: its bar reads "Connect" with a Retry action.
const QByteArray kAlreadyConnected =
    R"({"ok":false,"status":"already_connected","data":{"ok":false,"status":"already_connected"},"error":null})";
const QByteArray kDisconnected =
    R"({"ok":true,"status":"disconnected","data":{"ok":true,"status":"disconnected"},"error":null})";
// Like the already-connected answer, "ok":false here gives a Retry bar, whose text is
// "Disconnect", while the screen still ends not connected.
const QByteArray kAlreadyDisconnected =
    R"({"ok":false,"status":"already_disconnected","data":{"ok":false,"status":"already_disconnected"},"error":null})";
const QByteArray kMetrics = R"({"loss":0.0,"rtt_ms":12.3})";

// Builds a /status body whose "data" carries the given state and engine state, e.g. ("connected",
// "Running") gives ..."engine_state":"Running","ok":true,"state":"connected"... The tests use
// "disconnected" to end a connection, and engine states other than "Running" to get a failed-state
// bar.
QByteArray statusAnswer(const char* state, const char* engineState) {
    return QByteArray(R"({"ok":true,"status":null,"data":{"bytes_in":10,"bytes_out":20,"engine_state":")") +
           engineState + R"(","ok":true,"state":")" + state + R"(","uptime_secs":3},"error":null})";
}

// A node saved by an earlier connect and preselected at start.
const NuvNode kStoredNode{.id = QStringLiteral("12"),
                          .title = QStringLiteral("Frankfurt"),
                          .subtitle = QStringLiteral("Germany"),
                          .detail = QStringLiteral("de1.gw.example.net:8443"),
                          .flag = QStringLiteral("🇩🇪"),
                          .gatewayLabel = QStringLiteral("Frankfurt"),
                          .hub = QStringLiteral("Europe"),
                          .domain = QString(),
                          .recommended = false};

// One fake web API serves the whole suite, while each test gets its own loopback service and
// fixture. `local` is declared before `page`, so its base URL exists when `page` is initialised,
// since members are built in declaration order.
class NuvPageFlowTest : public ::testing::Test {
protected:
    // Runs before any test's fixture object is built, so `web` is set when `page`'s initialiser
    // reads `web->baseUrl()`.
    static void SetUpTestSuite() { web = new FakeWebApi(); }
    static void TearDownTestSuite() { delete web; }

    // Default answers, which a test replaces by answering the same path again. With status
    // "connected"/"Running", a poll keeps the connection up and goes on to ask for the metrics.
    void SetUp() override {
        ASSERT_TRUE(web->started());
        // Connect reports are read back from the shared web API, so those of earlier tests must
        // not count here.
        web->reset();
        local.answerOk("/connect", "application/json", kConnecting);
        local.answerOk("/disconnect", "application/json", kDisconnected);
        local.answerOk("/status", "application/json", statusAnswer("connected", "Running"));
        local.answerOk("/metrics", "application/json", kMetrics);
    }

    NuvPageOptions options() {
        NuvPageOptions options;
        options.firstPollDelay = 1s;
        // The periodic timer then never fires within a test, so a poll comes only from the
        // first-poll delay or from a direct `_refreshStatusAndMetrics()` call.
        options.statusInterval = 1h;  // polls only when a test asks
        return options;
    }

    // Credentials saved and the stored node preselected, as after an earlier session.
    NuvPageState& openSignedIn() {
        page.saveCredentials();
        page.savePreference(QStringLiteral("connect_on_launch"), true);
        // The stored node goes into the preference file as JSON; the page must read it back and
        // preselect it, which the check below confirms.
        page.savePreference(QStringLiteral("last_connected_node_json"), kStoredNode.toJson().dump());
        // `open()` runs set-up but not the first frame, so the test itself starts every connect
        // with `_handleNuvAction()`.
        NuvPageState& state = page.open();
        EXPECT_EQ(state.selectedNode().id, kStoredNode.id);
        return state;
    }

    // Returns once the first connect is shown as connected. The first poll is still pending behind
    // the one-second delay, so a test may change the /status answer before it arrives.
    NuvPageState& connected() {
        NuvPageState& state = openSignedIn();
        state._handleNuvAction();
        EXPECT_TRUE(page.waitForStatus(NuvStatus::connected));
        return state;
    }

    // Counts loopback requests whose target equals `path` exactly; the web API's requests are not
    // included.
    qsizetype requestsTo(const QByteArray& path) const {
        qsizetype count = 0;
        for (const auto& request : local.requests()) {
            count += request.target == path ? 1 : 0;
        }
        return count;
    }

    // Reports reach the web API asynchronously after a connect ends, so this waits up to 5 s for
    // `count` of them. On time-out it still returns what has arrived, and the caller's comparison
    // then fails.
    QList<QJsonObject> reportsAfter(qsizetype count) {
        waitUntil([&] { return NuvPageFixture::connectReports(*web).size() >= count; }, 5s);
        return NuvPageFixture::connectReports(*web);
    }

    static FakeWebApi* web;
    CannedHttpServer local;
    NuvPageFixture page{web->baseUrl(), local.baseUrl(), options()};
};

FakeWebApi* NuvPageFlowTest::web = nullptr;

// No credentials are saved here, so the first frame finds nothing to connect with. The status
// timer runs, yet no request may reach the service.
TEST_F(NuvPageFlowTest, StartsNotConnectedAndAsksTheServiceForNothing) {
    NuvPageState& state = page.open();
    state._afterFirstFrame();
    runEventsFor(100ms);  // a fixed time, since it shows that nothing is asked
    EXPECT_EQ(state.shownStatus(), NuvStatus::disconnected);
    EXPECT_EQ(state._getStatusText(), QStringLiteral("Not Connected"));
    EXPECT_EQ(state.selectedNode(), kEmptyNuvNode);
    EXPECT_TRUE(state.statusTimer().isActive());
    EXPECT_TRUE(local.requests().isEmpty());
    EXPECT_TRUE(page.bars.isEmpty());
}

// A connect with the preselected node, traced from the tap through the connect request, the bars,
// the saved node, the report, and finally the delayed first poll.
TEST_F(NuvPageFlowTest, ConnectShowsConnectedSavesTheNodeReportsAndPollsTwoSecondsLater) {
    testing::DebugLineCapture debug;
    NuvPageState& state = openSignedIn();
    state._handleNuvAction();
    // The status changes to connecting and the tap is counted at once, before any answer has come
    // back.
    EXPECT_EQ(state.shownStatus(), NuvStatus::connecting);
    EXPECT_TRUE(state.busy());
    EXPECT_EQ(state.actionCount(), 1);
    EXPECT_EQ(state._getStatusText(), QStringLiteral("Connecting..."));

    ASSERT_TRUE(page.waitForStatus(NuvStatus::connected));
    // The one-second first-poll delay has not passed, so the only request so far is the connect.
    EXPECT_EQ(requestsTo("/status"), 0);  // not yet: the first connect of a screen polls after a delay
    EXPECT_FALSE(state.busy());
    ASSERT_EQ(local.requests().size(), 1);
    EXPECT_EQ(local.requests()[0].target, "/connect");
    // The gateway sent is the node's `detail` field, while the report below carries its `id`.
    EXPECT_EQ(local.requests()[0].body,
              R"({"gateway":"de1.gw.example.net:8443","username":"user@example.com","password":"correct horse"})");
    EXPECT_EQ(page.bars, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connected")}));
    EXPECT_EQ(page.frame.messenger().text(), QStringLiteral("Connected"));
    EXPECT_TRUE(page.frame.messenger().floating());
    // These are read from the settings store, not from the preference file the node was first
    // written to.
    EXPECT_EQ(page.savedText(QStringLiteral("last_connected_node_id")), QStringLiteral("12"));
    EXPECT_EQ(page.savedText(QStringLiteral("last_connected_node_json")),
              QString::fromStdString(kStoredNode.toJson().dump()));
    // A success is reported with the node id, "success" 1 and the device "pc".
    EXPECT_EQ(reportsAfter(1),
              (QList<QJsonObject>{{{"gateway_id", "12"}, {"success", 1}, {"device", "pc"}}}));
    // The debug line shows the status the tap found, not the one it moved to.
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("NuvPage: _handleNuvAction status=")),
              QStringList{QStringLiteral("NuvPage: _handleNuvAction status=NuvStatus.disconnected")});
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("NuvPage: _performConnect gateway=")),
              QStringList{QStringLiteral("NuvPage: _performConnect gateway=de1.gw.example.net:8443")});

    // The delayed poll: status, then metrics.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/metrics") == 1; }));
    EXPECT_EQ(requestsTo("/status"), 1);
    EXPECT_TRUE(state.hasConnectedOnce());
}

// The first connect's poll is delayed by an hour and never comes within the test. A metrics
// request after the second connect therefore proves that a later connect on the same screen polls
// at once.
TEST_F(NuvPageFlowTest, ALaterConnectOnTheSameScreenPollsAtOnce) {
    NuvPageOptions slowFirstPoll = options();
    slowFirstPoll.firstPollDelay = 1h;
    NuvPageFixture fresh(web->baseUrl(), local.baseUrl(), slowFirstPoll);
    fresh.saveCredentials();
    NuvPageState& state = fresh.open();
    state._handleNuvAction();
    ASSERT_TRUE(fresh.waitForStatus(NuvStatus::connected));
    state._handleNuvAction();
    ASSERT_TRUE(fresh.waitForStatus(NuvStatus::disconnected));
    // The disconnect in between does not poll either.
    EXPECT_EQ(requestsTo("/status"), 0);
    state._handleNuvAction();
    ASSERT_TRUE(fresh.waitForStatus(NuvStatus::connected));
    // Only a poll at once can come before the hour is out.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("/metrics") == 1; }));
    // Connect, disconnect and connect each count as one action.
    EXPECT_EQ(state.actionCount(), 3);
}

// The credential store holds every read until it is released, so a second tap lands while the
// first is still waiting for the credentials.
TEST_F(NuvPageFlowTest, ATapWhileTheSavedCredentialsAreReadIsNotASecondConnect) {
    auto store = std::make_unique<testing::HeldCredentialStore>();
    testing::HeldCredentialStore& credentials = *store;
    NuvPageFixture slow(web->baseUrl(), local.baseUrl(), options(), std::move(store));
    slow.saveCredentials();
    NuvPageState& state = slow.open();

    // Holding starts only after the credentials have been saved, so that saving them is not held.
    credentials.hold();
    state._handleNuvAction();
    ASSERT_EQ(credentials.waiting(), 1);
    // While the credentials are still being read, the button still offers "Connect".
    EXPECT_EQ(state.powerButtonText(), QStringLiteral("Connect"));
    state._handleNuvAction();
    // Still one waiting read: the second tap started no read of its own.
    EXPECT_EQ(credentials.waiting(), 1);
    credentials.release();

    ASSERT_TRUE(slow.waitForStatus(NuvStatus::connected));
    EXPECT_EQ(reportsAfter(1).size(), 1);
    // One connect request, one report and one counted action, despite the two taps.
    EXPECT_EQ(requestsTo("/connect"), 1);
    EXPECT_EQ(state.shownStatus(), NuvStatus::connected);
    EXPECT_EQ(state.actionCount(), 1);
}

// With no node preselected, the gateway goes out as an empty string, both in the connect body and
// as the reported gateway id.
TEST_F(NuvPageFlowTest, NoConnectionNodeSendsAnEmptyGatewayWithTheCredentials) {
    page.saveCredentials();
    NuvPageState& state = page.open();
    state._handleNuvAction();
    ASSERT_TRUE(page.waitForStatus(NuvStatus::connected));
    EXPECT_EQ(local.requests()[0].body,
              R"({"gateway":"","username":"user@example.com","password":"correct horse"})");
    EXPECT_EQ(reportsAfter(1)[0].value("gateway_id"), QStringLiteral(""));
}

// Each case uses its own fixture with a fresh settings folder, so saved values never carry over
// between cases.
TEST_F(NuvPageFlowTest, WithoutSavedCredentialsGoesToSignInAndSendsNothing) {
    struct Case {
        const char* name;
        std::optional<QString> username;
        std::optional<QString> password;
    };
    // A user name of blanks counts as missing, and so does an empty password.
    const Case cases[] = {
        {"nothing saved", std::nullopt, std::nullopt},
        {"user name of blanks", QStringLiteral("   "), QStringLiteral("pw")},
        {"empty password", QStringLiteral("user@example.com"), QString()},
        {"no password", QStringLiteral("user@example.com"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NuvPageFixture fresh(web->baseUrl(), local.baseUrl(), options());
        if (c.username) {
            QCoro::waitFor(fresh.test.settings().setString(QStringLiteral("username"), *c.username));
        }
        if (c.password) {
            QCoro::waitFor(fresh.test.settings().setString(QStringLiteral("password"), *c.password));
        }
        // The router starts at "/" so that the move to "/login" can be seen.
        fresh.frame.router()->go(QStringLiteral("/"));
        NuvPageState& state = fresh.open();
        state._handleNuvAction();
        EXPECT_TRUE(waitUntil([&] { return fresh.frame.router()->location() == QLatin1String("/login"); }));
        EXPECT_EQ(state.shownStatus(), NuvStatus::disconnected);
        // A tap that only leads to sign-in changes nothing on the screen and is not counted as an
        // action.
        EXPECT_EQ(state.actionCount(), 0);
    }
    // One wait after all the cases covers every one, since they all share `local` and the web API.
    runEventsFor(100ms);  // a fixed time, since it shows that nothing is asked or reported
    EXPECT_TRUE(local.requests().isEmpty());
    EXPECT_TRUE(NuvPageFixture::connectReports(*web).isEmpty());
}

// Each case has its own service and its own reset web API, so its report can be checked alone.
TEST_F(NuvPageFlowTest, AFailedConnectShowsItsTextWithRetryAndReportsIt) {
    struct Case {
        const char* name;
        // For the empty answer, the silent service never replies, and the request runs into the
        // fixture's 1500 ms time-out.
        QByteArray answer;  // the whole HTTP answer; empty: the service does not answer in time
        QString shown;
    };
    const Case cases[] = {
        {"already connected", testing::httpAnswer(200, "OK", "application/json", kAlreadyConnected),
         QStringLiteral("Connect")},
        {"refused with a reason",
         testing::httpAnswer(200, "OK", "application/json",
                             R"({"ok":false,"status":null,"data":null,"error":"credential not provided"})"),
         QStringLiteral("credential not provided")},
        {"server error", testing::httpAnswer(500, "Internal Server Error", "text/plain", "boom"),
         QStringLiteral("HttpException: HTTP 500: Internal Server Error (status: 500)")},
        {"no answer in time", QByteArray(), QStringLiteral("TimeoutException: no complete answer within 1500 ms")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        web->reset();
        CannedHttpServer service;
        service.answer("/connect", c.answer);
        // The time-out case ends after about 1.5 s, so the wait for the page to stop being busy
        // below allows 5 s.
        service.setSilent(c.answer.isEmpty());
        NuvPageFixture fresh(web->baseUrl(), service.baseUrl(), options());
        fresh.saveCredentials();
        NuvPageState& state = fresh.open();
        state._handleNuvAction();
        ASSERT_TRUE(waitUntil([&] { return !state.busy(); }, 5s));
        EXPECT_EQ(state.shownStatus(), NuvStatus::disconnected);
        EXPECT_EQ(state._getStatusText(), QStringLiteral("Not Connected"));
        const Messenger& bars = fresh.frame.messenger();
        // The failure text is shown as a bar that does not float and offers Retry. The same text
        // is reported as "error_msg" with "success" 0, and no node is saved.
        EXPECT_EQ(fresh.bars, (QStringList{QStringLiteral("Connecting"), c.shown}));
        EXPECT_EQ(bars.text(), c.shown);
        EXPECT_EQ(bars.actionLabel(), QStringLiteral("Retry"));
        EXPECT_FALSE(bars.floating());
        EXPECT_EQ(reportsAfter(1), (QList<QJsonObject>{{{"gateway_id", ""},
                                                         {"success", 0},
                                                         {"error_msg", c.shown},
                                                         {"device", "pc"}}}));
        EXPECT_EQ(fresh.savedText(QStringLiteral("last_connected_node_id")), std::nullopt);
    }
}

// The first connect gets the "already connected" answer, which leaves a Retry bar. Running that
// bar's action must send a second connect without moving the screen to connecting.
TEST_F(NuvPageFlowTest, RetryConnectsAgainWhileTheScreenStaysNotConnected) {
    local.answerOk("/connect", "application/json", kAlreadyConnected);
    NuvPageState& state = openSignedIn();
    state._handleNuvAction();
    ASSERT_TRUE(waitUntil([&] { return page.frame.messenger().actionLabel() == QLatin1String("Retry"); }));

    // The 300 ms answer delay keeps the second connect in flight long enough to check the screen
    // meanwhile.
    local.setAnswerDelay(300ms);
    local.answerOk("/connect", "application/json", kConnecting);
    // Once a second connect has arrived while this count stays the same, its answer is still on
    // its way.
    const qsizetype answered = local.answersSent();
    page.frame.messenger().runAction();
    EXPECT_EQ(page.frame.messenger().text(), QStringLiteral("Connecting"));
    // While the second connect is on its way.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/connect") == 2; }));
    EXPECT_EQ(local.answersSent(), answered);
    EXPECT_EQ(state.shownStatus(), NuvStatus::disconnected);
    EXPECT_FALSE(state.busy());
    ASSERT_TRUE(page.waitForStatus(NuvStatus::connected));
    // The retry is not counted as another action.
    EXPECT_EQ(state.actionCount(), 1);
    EXPECT_EQ(page.bars.last(), QStringLiteral("Connected"));
}

// Each case gets its own service with a 200 ms answer delay, so the in-between state and a tap
// during it can be seen before the disconnect answer arrives.
TEST_F(NuvPageFlowTest, DisconnectEndsNotConnectedWhateverTheAnswer) {
    struct Case {
        const char* name;
        QByteArray answer;
        std::optional<QString> retryBar;
    };
    const Case cases[] = {
        {"disconnected", testing::httpAnswer(200, "OK", "application/json", kDisconnected), std::nullopt},
        {"already disconnected", testing::httpAnswer(200, "OK", "application/json", kAlreadyDisconnected),
         QStringLiteral("Disconnect")},
        {"server error", testing::httpAnswer(502, "Bad Gateway", "text/plain", ""),
         QStringLiteral("HttpException: HTTP 502: Bad Gateway (status: 502)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        web->reset();
        CannedHttpServer service;
        service.answerOk("/connect", "application/json", kConnecting);
        service.answer("/disconnect", c.answer);
        service.setAnswerDelay(200ms);
        NuvPageFixture fresh(web->baseUrl(), service.baseUrl(), options());
        fresh.saveCredentials();
        NuvPageState& state = fresh.open();
        state._handleNuvAction();
        ASSERT_TRUE(fresh.waitForStatus(NuvStatus::connected));
        // Waits for the connect report before disconnecting, so that the later count of one report
        // cannot be read too early.
        reportsAfter(1);
        // Hiding the "Connected" bar means that, after a plain disconnect, no bar may be shown at
        // all.
        fresh.frame.messenger().hideCurrentBar();  // "Connected"

        state._handleNuvAction();
        // While a disconnect is in flight, the screen shows connecting and is busy.
        EXPECT_EQ(state.shownStatus(), NuvStatus::connecting);
        EXPECT_TRUE(state.busy());
        // A tap while connecting changes nothing.
        state._handleNuvAction();
        ASSERT_TRUE(fresh.waitForStatus(NuvStatus::disconnected));
        EXPECT_FALSE(state.busy());
        // Only the connect tap and the disconnect tap are counted; the tap made while busy is not.
        EXPECT_EQ(state.actionCount(), 2);
        qsizetype disconnects = 0;
        for (const auto& request : service.requests()) {
            disconnects += request.target == "/disconnect" ? 1 : 0;
            if (request.target == "/disconnect") {
                // The disconnect is sent with an empty body.
                EXPECT_TRUE(request.body.isEmpty());
            }
        }
        EXPECT_EQ(disconnects, 1);
        Messenger& bars = fresh.frame.messenger();
        if (c.retryBar) {
            EXPECT_EQ(bars.text(), *c.retryBar);
            EXPECT_EQ(bars.actionLabel(), QStringLiteral("Retry"));
            // Retry sends a second disconnect.
            bars.runAction();
            EXPECT_TRUE(waitUntil([&] {
                return std::count_if(service.requests().begin(), service.requests().end(),
                                     [](const auto& r) { return r.target == "/disconnect"; }) == 2;
            }));
        } else {
            EXPECT_FALSE(bars.shown());
        }
        // Nothing is reported for a disconnect (a fixed time, since it shows that nothing comes).
        runEventsFor(100ms);
        EXPECT_EQ(NuvPageFixture::connectReports(*web).size(), 1);
    }
}

// The status answer is changed before the delayed first poll arrives. That poll reads
// "disconnected", ends the connection without a bar, and asks for no metrics. The one-hour
// interval means no further poll follows.
TEST_F(NuvPageFlowTest, APollThatSaysDisconnectedEndsTheConnectionWithoutMessageOrMetrics) {
    NuvPageState& state = connected();
    local.answerOk("/status", "application/json", statusAnswer("disconnected", "ConnectingTLSFailed"));
    ASSERT_TRUE(page.waitForStatus(NuvStatus::disconnected));
    runEventsFor(100ms);  // a fixed time, since it shows that no further request follows
    EXPECT_EQ(requestsTo("/status"), 1);
    EXPECT_EQ(requestsTo("/metrics"), 0);
    EXPECT_EQ(page.bars, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connected")}));
    EXPECT_FALSE(state.busy());
}

// The first poll reads "Running"; then each step polls directly and waits for its metrics request,
// so the polls never overlap.
TEST_F(NuvPageFlowTest, EachChangeToAFailedEngineStateIsShownOnce) {
    NuvPageState& state = connected();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/metrics") == 1; }));  // the first poll: Running
    // Bars are expected for the first AuthFailed, the AuthFailed after Running, and
    // ConnectTunnelFailed. A repeat of the last state gives no bar, and "Running" gives none but
    // lets the next AuthFailed count as a change.
    const char* sequence[] = {"AuthFailed", "AuthFailed", "Running", "AuthFailed", "ConnectTunnelFailed"};
    for (const char* engineState : sequence) {
        const qsizetype metrics = requestsTo("/metrics");
        local.answerOk("/status", "application/json", statusAnswer("connected", engineState));
        state._refreshStatusAndMetrics();
        ASSERT_TRUE(waitUntil([&] { return requestsTo("/metrics") == metrics + 1; }));
    }
    // The first two bars are "Connecting" and "Connected".
    EXPECT_EQ(page.bars.mid(2), (QStringList{QStringLiteral("AuthFailed"), QStringLiteral("AuthFailed"),
                                             QStringLiteral("ConnectTunnelFailed")}));
    EXPECT_EQ(state.lastEngineState(), QStringLiteral("ConnectTunnelFailed"));
    // A failed engine state does not end the connection.
    EXPECT_EQ(state.shownStatus(), NuvStatus::connected);
}

// With a 150 ms duration, the floating failed-state bar must vanish well within the one-second
// wait.
TEST_F(NuvPageFlowTest, AFailedEngineStateBarIsFloatingForItsOwnTime) {
    NuvPageOptions shortBars = options();
    shortBars.failedStateBarDuration = 150ms;
    NuvPageFixture fresh(web->baseUrl(), local.baseUrl(), shortBars);
    fresh.saveCredentials();
    NuvPageState& state = fresh.open();
    state._handleNuvAction();
    ASSERT_TRUE(fresh.waitForStatus(NuvStatus::connected));
    // The "Connected" bar is hidden so that the bar which must show and then vanish is the
    // failed-state one.
    fresh.frame.messenger().hideCurrentBar();
    local.answerOk("/status", "application/json", statusAnswer("connected", "AuthFailed"));
    state._refreshStatusAndMetrics();
    ASSERT_TRUE(waitUntil([&] { return fresh.frame.messenger().text() == QLatin1String("AuthFailed"); }));
    EXPECT_TRUE(fresh.frame.messenger().floating());
    EXPECT_TRUE(waitUntil([&] { return !fresh.frame.messenger().shown(); }, 1s));
}

// Ticks every 100 ms, and the first-poll delay is set to an hour, so every poll comes from the
// timer.
TEST_F(NuvPageFlowTest, PollsOnlyWhileConnectedAndAFailedStatusSkipsMetrics) {
    NuvPageOptions ticking = options();
    ticking.statusInterval = 100ms;
    ticking.firstPollDelay = 1h;
    NuvPageFixture fresh(web->baseUrl(), local.baseUrl(), ticking);
    fresh.saveCredentials();
    NuvPageState& state = fresh.open();
    // Several ticks pass before any connect, and none of them may poll.
    runEventsFor(350ms);  // a fixed time of several ticks, since it shows that none polls
    EXPECT_EQ(requestsTo("/status"), 0);

    state._handleNuvAction();
    ASSERT_TRUE(fresh.waitForStatus(NuvStatus::connected));
    EXPECT_TRUE(waitUntil([&] { return requestsTo("/metrics") >= 2; }));

    // From here on, every poll fails with 503.
    local.answer("/status", testing::httpAnswer(503, "Service Unavailable", "text/plain", ""));
    // Every poll read so far was answered "connected" and asks for the metrics once, also one whose
    // answer is still on its way back; no poll from here on may.
    const qsizetype answeredConnected = requestsTo("/status");
    // Each status request counted so far was answered "connected", so the metrics count catches up
    // with it.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("/metrics") == answeredConnected; }));
    const qsizetype polls = requestsTo("/status");
    // Two more failed polls must not ask for metrics, and the screen stays connected.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("/status") >= polls + 2; }));
    EXPECT_EQ(requestsTo("/metrics"), answeredConnected);
    EXPECT_EQ(state.shownStatus(), NuvStatus::connected);

    // After dispose, the timer must send no further poll.
    state.dispose();
    const qsizetype afterDispose = requestsTo("/status");
    runEventsFor(300ms);  // a fixed time of several ticks, since it shows that none polls
    EXPECT_EQ(requestsTo("/status"), afterDispose);
}

// One case answers an accepted connect after 300 ms; the other never answers and times out after
// 1500 ms. Either way, the screen is left and disposed while the connect is still in flight.
TEST_F(NuvPageFlowTest, AnAnswerAfterTheScreenHasGoneIsNeitherSavedReportedNorShown) {
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "ok answer" : "failed request");
        web->reset();
        CannedHttpServer service;
        if (succeeds) {
            service.answerOk("/connect", "application/json", kConnecting);
            service.setAnswerDelay(300ms);
        } else {
            service.setSilent(true);
        }
        NuvPageFixture fresh(web->baseUrl(), service.baseUrl(), options());
        fresh.saveCredentials();
        NuvPageState& state = fresh.open();
        state._handleNuvAction();
        // Waits until the connect has reached the service, so the screen is left only once the
        // request is on its way.
        ASSERT_TRUE(waitUntil([&] { return !service.requests().isEmpty(); }));
        fresh.frame.router()->go(QStringLiteral("/login"));
        state.dispose();
        // A fixed time past the answer's delay and the request's time-out, since it shows that
        // neither changes anything.
        runEventsFor(1800ms);
        // The disposed state keeps the connecting status it had, with only the "Connecting" bar,
        // nothing saved and no report.
        EXPECT_EQ(state.shownStatus(), NuvStatus::connecting);
        EXPECT_EQ(fresh.savedText(QStringLiteral("last_connected_node_id")), std::nullopt);
        EXPECT_EQ(fresh.bars, QStringList{QStringLiteral("Connecting")});
        EXPECT_TRUE(NuvPageFixture::connectReports(*web).isEmpty());
    }
}

}  // namespace
}  // namespace halvane::ui
