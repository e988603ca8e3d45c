// The main screen's account features and window controls: the update notice and its download, the
// subscription note (fetched, rebuilt in a new language, tapped), the close dialog and the drag
// band, against the fake web API, a loopback stand-in for the local service and a recording desktop.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "canned_http_server.hpp"
#include "debug_lines.hpp"
#include "nuv_page_fixture.hpp"

namespace halvane::ui {
namespace {

using testing::CannedHttpServer;
using testing::FakeWebApi;
using testing::NuvPageFixture;
using testing::runEventsFor;
using testing::waitUntil;
using namespace std::chrono_literals;

// The path of the subscription end request; webRequestsTo counts it to show how many fetches the
// screen made.
const QString kSubscriptionPath = QStringLiteral("/api/user/Public/getUserSubscriptionExpireTime");
const QByteArray kAlreadyDisconnected =
    R"({"ok":false,"status":"already_disconnected","data":{"ok":false,"status":"already_disconnected"},"error":null})";

// One FakeWebApi is shared by every test of the suite: created in SetUpTestSuite, deleted in
// TearDownTestSuite and reset in each SetUp. The local server and page fixture are new for each
// test.
class NuvPageAccountTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { web = new FakeWebApi(); }
    static void TearDownTestSuite() { delete web; }

    // Asserts the shared fake is running, clears what the previous test left in it, and programs
    // /disconnect on the local server, which closing the window posts to.
    void SetUp() override {
        ASSERT_TRUE(web->started());
        web->reset();
        local.answerOk("/disconnect", "application/json", kAlreadyDisconnected);
    }

    // Saves credentials, then logs in through the product's web service against the fake, so a
    // screen opened afterwards is signed in.
    void signIn() {
        page.saveCredentials();
        const ApiResult answer = QCoro::waitFor(
            ApiService::web().webLogin(QStringLiteral("user@example.com"), QStringLiteral("correct horse")));
        ASSERT_TRUE(answer && answer->ok);
    }

    // Opens the screen and runs what follows its first frame.
    NuvPageState& openPastFirstFrame() {
        NuvPageState& state = page.open();
        // The tests here call this before waiting on the update check or the subscription fetch;
        // the stored-end test shows the fetch is sent only after it.
        state._afterFirstFrame();
        return state;
    }

    // Matches on the path before the first '?', so "/a?x=1" counts as a request to "/a".
    qsizetype webRequestsTo(const QString& path) const {
        qsizetype count = 0;
        for (const auto& request : web->requests()) {
            count += request.path.section(QLatin1Char('?'), 0, 0) == path ? 1 : 0;
        }
        return count;
    }

    // The recording desktop keeps each call as text, for example "launchUrl(address)" or
    // "closeWindow()".
    QStringList& desktopCalls() { return page.test.desktop().calls; }

    static FakeWebApi* web;
    CannedHttpServer local;
    // local is declared before page, so its base URL exists when page is built; web is set by
    // SetUpTestSuite before any test object.
    NuvPageFixture page{web->baseUrl(), local.baseUrl()};
};

FakeWebApi* NuvPageAccountTest::web = nullptr;

TEST_F(NuvPageAccountTest, ANewerClientShowsTheNoticeAndDownloadNowOpensItsAddress) {
    NuvPageState& state = openPastFirstFrame();
    ASSERT_TRUE(waitUntil([&] { return state.updatePillShown(); }, 5s));
    // The fake's record: a download address for this platform, no store page.
    EXPECT_EQ(state.downloadUrl(), QStringLiteral("https://downloads.example.net/Windows/halvane-0.2.0"));
    EXPECT_EQ(state.appStoreUrl(), QString());
    // One opening sends exactly one update check.
    EXPECT_EQ(webRequestsTo(QStringLiteral("/api/tessmoor/Version/checkClientUpdate")), 1);

    // With no store page, download opens the download address, by the rule the DownloadAddress
    // table shows.
    state.download();
    ASSERT_TRUE(waitUntil([&] { return !desktopCalls().isEmpty(); }, 2s));
    EXPECT_EQ(desktopCalls(), QStringList{QStringLiteral("launchUrl(https://downloads.example.net/Windows/halvane-0.2.0)")});
}

TEST_F(NuvPageAccountTest, AFailedUpdateCheckLeavesTheNoticeHiddenAndDownloadFallsBackToTheSite) {
    // The path limits the 502 to the update check; other requests still get the fake's answers.
    web->setFailure(QStringLiteral("status502"), QStringLiteral("/api/tessmoor/Version/checkClientUpdate"));
    NuvPageState& state = openPastFirstFrame();
    ASSERT_TRUE(waitUntil([&] { return webRequestsTo(QStringLiteral("/api/tessmoor/Version/checkClientUpdate")) == 1; }, 5s));
    runEventsFor(300ms);  // a fixed time, since it shows that the failure shows nothing
    EXPECT_FALSE(state.updatePillShown());
    // With no notice there is no address, so download falls back to the site's download page built
    // from the fake's base URL.
    state.download();
    ASSERT_TRUE(waitUntil([&] { return !desktopCalls().isEmpty(); }, 2s));
    EXPECT_EQ(desktopCalls(), QStringList{QStringLiteral("launchUrl(%1/download.html)").arg(web->baseUrl())});
}

TEST_F(NuvPageAccountTest, TheNoteIsFetchedSavedAndRebuiltInChineseWithoutARequest) {
    signIn();
    NuvPageState& state = openPastFirstFrame();
    const QString endTime = QStringLiteral("2031-01-31 23:59:59");
    ASSERT_TRUE(waitUntil([&] { return state.subscriptionNote().has_value(); }, 5s));
    EXPECT_EQ(state.subscriptionNote(), QStringLiteral("Subscribed until ") + endTime);
    // The fetched end is also saved under "subscription_end_time", which the stored-end test shows
    // a later opening reads first.
    EXPECT_EQ(page.savedText(QStringLiteral("subscription_end_time")), endTime);
    EXPECT_EQ(state.languageCode(), QStringLiteral("en"));

    // Changing the locale switches the language code to "zh" and rebuilds the note from the end
    // already held; the count below shows no second fetch.
    page.frame.switchLocale(QStringLiteral("zh_CN"));
    ASSERT_TRUE(waitUntil([&] { return state.subscriptionNote() == QStringLiteral("订阅到 ") + endTime; }, 2s));
    EXPECT_EQ(state.languageCode(), QStringLiteral("zh"));
    EXPECT_EQ(webRequestsTo(kSubscriptionPath), 1);
}

TEST_F(NuvPageAccountTest, TheStoredEndShowsFirstAFailedFetchKeepsItAnAnswerWithoutEndRemovesIt) {
    signIn();
    // The stored end shows as the permanent wording before any fetch, since page.open alone sends
    // none.
    page.savePreference(QStringLiteral("subscription_end_time"), "永久");
    web->setFailure(QStringLiteral("status502"), kSubscriptionPath);
    NuvPageState& state = page.open();
    ASSERT_TRUE(waitUntil([&] { return state.subscriptionNote().has_value(); }, 2s));
    EXPECT_EQ(state.subscriptionNote(), QStringLiteral("Permanent subscription"));
    state._afterFirstFrame();
    ASSERT_TRUE(waitUntil([&] { return webRequestsTo(kSubscriptionPath) == 1; }, 5s));
    runEventsFor(300ms);  // a fixed time, since it shows that the failure changes nothing
    EXPECT_EQ(state.subscriptionNote(), QStringLiteral("Permanent subscription"));

    // An answer whose data holds no end: saved as empty, and the note goes.
    web->setFailure(QString());
    web->setAnswer(kSubscriptionPath, 200, QStringLiteral("application/json"), R"({"code":1,"msg":"ok","data":null})");
    // A fresh opening again shows the stored end first; the fetch's null data then removes the
    // note and saves an empty end.
    NuvPageState& again = openPastFirstFrame();
    ASSERT_TRUE(waitUntil([&] { return !again.subscriptionNote().has_value(); }, 5s));
    EXPECT_EQ(page.savedText(QStringLiteral("subscription_end_time")), QString());
}

TEST_F(NuvPageAccountTest, TappingTheNoteOpensTheSingleSignOnPageOrThePricePage) {
    // Without credentials: the price page, and no request.
    NuvPageState& signedOut = page.open();
    signedOut.openSubscriptionPage();
    ASSERT_TRUE(waitUntil([&] { return !desktopCalls().isEmpty(); }, 2s));
    EXPECT_EQ(desktopCalls(), QStringList{QStringLiteral("launchUrl(%1/price.html)").arg(web->baseUrl())});
    // Signed out, no single sign-on token is asked for.
    EXPECT_EQ(webRequestsTo(QStringLiteral("/api/user/Sso/getToken")), 0);

    // Signed in: the fake's relative address made absolute, with the token appended.
    desktopCalls().clear();
    signIn();
    NuvPageState& signedInState = page.open();
    signedInState.openSubscriptionPage();
    ASSERT_TRUE(waitUntil([&] { return !desktopCalls().isEmpty(); }, 5s));
    ASSERT_EQ(desktopCalls().size(), 1);
    // The token the fake hands out starts with "sso-", so only the prefix is checked.
    EXPECT_TRUE(desktopCalls()[0].startsWith(
        QStringLiteral("launchUrl(%1/user/sso/login?token=sso-").arg(web->baseUrl())))
        << desktopCalls()[0].toStdString();

    // A browser that cannot be opened: a bar says so.
    desktopCalls().clear();
    // The recording desktop now refuses to launch, and the page shows a bar starting with "Could
    // not launch ".
    page.test.desktop().canLaunch = false;
    signedInState.download();
    ASSERT_TRUE(waitUntil([&] { return !page.bars.isEmpty(); }, 2s));
    EXPECT_TRUE(page.bars.last().startsWith(QStringLiteral("Could not launch "))) << page.bars.last().toStdString();
}

// Only "Close" posts /disconnect to the local service, and it does so before closing the window.
// "Minimize" only minimizes, while "Cancel" and dismissing do nothing.
TEST_F(NuvPageAccountTest, CloseDialogChoices) {
    struct Case {
        const char* name;
        int button;  // -1: closed some other way
        QStringList desktop;
        qsizetype disconnects;
    };
    for (const Case& c : {
             Case{"Minimize", 0, {QStringLiteral("minimizeWindow()")}, 0},
             // "Close" while "Not Connected" still tells the service first.
             Case{"Close", 1, {QStringLiteral("closeWindow()")}, 1},
             Case{"Cancel", 2, {}, 0},
             Case{"outside", -1, {}, 0},
         }) {
        desktopCalls().clear();
        // The local server's request count before this case, so each case's disconnects are
        // measured alone.
        const qsizetype disconnectsBefore = local.requests().size();
        NuvPageState& state = page.open();
        state.showCloseDialog();
        AppDialogs& dialogs = page.frame.dialogs();
        ASSERT_TRUE(waitUntil([&] { return dialogs.shown(); }, 1s)) << c.name;
        EXPECT_EQ(dialogs.title(), QStringLiteral("Window"));
        EXPECT_EQ(dialogs.text(), QStringLiteral("Close the app or minimize the window?"));
        EXPECT_EQ(dialogs.buttonLabels(),
                  (QStringList{QStringLiteral("Minimize"), QStringLiteral("Close"), QStringLiteral("Cancel")}));
        if (c.button < 0) {
            dialogs.dismiss();
        } else {
            dialogs.choose(c.button);
        }
        // The result is not asserted: when no call is expected it just waits 300 ms, and the
        // comparison below decides.
        waitUntil([&] { return !desktopCalls().isEmpty(); }, c.desktop.isEmpty() ? 300ms : 5s);
        EXPECT_EQ(desktopCalls(), c.desktop) << c.name;
        EXPECT_EQ(local.requests().size() - disconnectsBefore, c.disconnects) << c.name;
        if (c.disconnects) {
            EXPECT_EQ(local.requests().last().method, QByteArray("POST"));
            EXPECT_EQ(local.requests().last().target, QByteArray("/disconnect"));
            // The service's "already_disconnected" shows as a failed disconnect, as any other.
            EXPECT_EQ(page.bars.last(), QStringLiteral("Disconnect"));
        }
    }
}

// The silent local service never answers /disconnect, so closing waits for the request to time
// out. The 1000 to 2500 ms bounds bracket the fixture's 1.5 s timeout.
TEST_F(NuvPageAccountTest, CloseWithAServiceThatNeverAnswersClosesAfterTheRequestTimeOut) {
    local.setSilent(true);
    NuvPageState& state = page.open();
    state.showCloseDialog();
    ASSERT_TRUE(waitUntil([&] { return page.frame.dialogs().shown(); }, 1s));
    QElapsedTimer elapsed;
    elapsed.start();
    page.frame.dialogs().choose(1);
    // The fixture's client gives up after 1.5 s (the product's after 5 s).
    ASSERT_TRUE(waitUntil([&] { return desktopCalls().contains(QStringLiteral("closeWindow()")); }, 4s));
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_LE(elapsed.elapsed(), 2500);
}

TEST_F(NuvPageAccountTest, APressInTheDragBandDragsOutsideTheSideStripsOnly) {
    NuvPageState& state = page.open();
    // Arguments are x, y, width and two zeros. Presses in the left strip, the right strip and
    // below the band send nothing; only the middle press in the band calls startDragging.
    state.dragBandPressed(30, 40, 482, 0, 0);
    state.dragBandPressed(460, 40, 482, 0, 0);
    state.dragBandPressed(241, 90, 482, 0, 0);
    EXPECT_TRUE(desktopCalls().isEmpty());
    state.dragBandPressed(241, 40, 482, 0, 0);
    EXPECT_EQ(desktopCalls(), QStringList{QStringLiteral("startDragging()")});
}

TEST_F(NuvPageAccountTest, EveryBuildOfTheLocationCardWritesItsFlag) {
    NuvPageState& state = page.open();
    testing::DebugLineCapture debug;
    // With no node chosen the card's flag kind is "none", and each build writes exactly one debug
    // line with this prefix.
    const QVariantMap card = state._buildLocationCard();
    EXPECT_EQ(card.value(QStringLiteral("flagKind")).toString(), QStringLiteral("none"));
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("Rendering flag for node: ")).size(), 1);
}

}  // namespace
}  // namespace halvane::ui
