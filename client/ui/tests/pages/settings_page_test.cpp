// The settings screen's state against the fake web API and a private Secret Service (see
// support/run_with_keyring.sh): what an opening shows, the rows' effects, sign-in and sign-out.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

#include "api/api_service.hpp"
#include "app.hpp"
#include "errors/error_reporter.hpp"
#include "event_loop.hpp"
#include "desktop_in_context.hpp"
#include "fake_web_api.hpp"
#include "pages/nuv_settings_page_state.hpp"
#include "qt_printing.hpp"
#include "router/app_router.hpp"
#include "test_context.hpp"
#include "settings/keychain_credential_store.hpp"
#include "widgets/app_dialog.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::runEventsFor;
using testing::waitUntil;
using namespace std::chrono_literals;

// Drives NuvSettingsPageState directly over a TessmoorAppState frame, with one fake web API shared
// by the whole suite and a credential store of each test's own. It then checks what the state, the
// settings store, the router, the recorded bars and pushed pages, and a recording desktop show.
// SetUp puts the router on "/", so an opened settings page sits at depth two above the main
// screen. TearDown removes only the three sign-in keys, and tests that loop over cases call it
// themselves so each case starts signed out. Values a case needs must be saved before open(),
// since the state reads them during its start-up. fileContent gives an empty array for a file that
// cannot be opened, so a missing preference file compares equal to an empty one.
QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The invitation test expects this prefix in both its English and its Chinese case, so the copied
// text does not follow the language.
const QString kInvitePrefix = QStringLiteral("请分享给好友，获30天免费试用。链接");

// Fixture whose members are built in declaration order: test, then desktop and frame, which both
// use it.
class SettingsPageTest : public ::testing::Test {
protected:
    // One server for the suite; each SetUp resets it instead of starting another.
    static void SetUpTestSuite() { web = new FakeWebApi(); }
    static void TearDownTestSuite() { delete web; }

    void SetUp() override {
        // Asserted per test, so a server that failed to start fails every test rather than
        // crashing on its base URL.
        ASSERT_TRUE(web->started());
        // Clears the record of requests, so the requests counted in a test are only its own.
        web->reset();
        // Start-at-logon writes into an autostart folder inside the test folder; autostartEntry()
        // is the file that registering creates there.
        test.context().launchAtStartup.emplace(QStringLiteral("halvane"), QStringLiteral("/opt/halvane/halvane"),
                                               autostartFolder());
        // Every bar text is appended, and tests compare the whole list, so any bar they did not
        // expect fails them.
        QObject::connect(&frame.messenger(), &Messenger::barRequested, [this](const QString& text) { bars.append(text); });
        // Pushed pages with their properties, read by the tests that check which page and which
        // pageId were pushed.
        QObject::connect(frame.router(), &AppRouter::pagePushed, [this](const QUrl& page, const QVariantMap& properties) {
            pushed.append({page, properties});
        });
        // The settings screen lies on top of the main screen.
        frame.router()->go(QStringLiteral("/"));
    }

    // Each removal is awaited, so the next case's reads cannot see a key that is about to go.
    void TearDown() override {
        for (const char* name : {"username", "password", "token"}) {
            QCoro::waitFor(test.settings().remove(QString::fromLatin1(name)));
        }
    }

    // Opens the screen as the main screen does and waits for its start-up reads.
    NuvSettingsPageState& open() {
        // Each call pushes one more page, so a second open() without a pop leaves the router one
        // deeper.
        openSettingsPage(*frame.router());
        // Assigning a new state destroys the previous one, so a reference returned by an earlier
        // open() dangles afterwards.
        state = std::make_unique<NuvSettingsPageState>(&frame);
        state->setUp();
        // The nickname is set even for a guest, so its arrival marks the end of the start-up reads
        // whether or not anyone is signed in.
        EXPECT_TRUE(waitUntil([&] { return state->nickname().has_value(); }));
        return *state;
    }

    void save(const QString& key, const QString& value) { ASSERT_TRUE(QCoro::waitFor(test.settings().setString(key, value))); }
    // A failed read and an absent key both come back as nullopt.
    std::optional<QString> saved(const QString& key) {
        auto value = QCoro::waitFor(test.settings().getString(key));
        return value ? *value : std::nullopt;
    }
    void signInWithToken() {
        save(QStringLiteral("token"), QStringLiteral("tok-1"));
        // The spaces are kept on purpose: the sign-out test expects the profile to show the name
        // trimmed.
        save(QStringLiteral("user_nickname"), QStringLiteral("  Tester "));
        save(QStringLiteral("user_avatar"), QStringLiteral("https://img.example.net/a.png"));
        save(QStringLiteral("subscription_end_time"), QStringLiteral("2031-01-31 23:59:59"));
    }
    QString autostartFolder() const { return test.folder() + QStringLiteral("/autostart"); }
    QString autostartEntry() const { return autostartFolder() + QStringLiteral("/halvane.desktop"); }

    // A prefix match, so requests carrying a query string still count.
    QList<FakeWebApi::Request> requestsTo(const QString& path) const {
        QList<FakeWebApi::Request> found;
        for (const FakeWebApi::Request& request : web->requests()) {
            if (request.path.startsWith(path)) {
                found.append(request);
            }
        }
        return found;
    }

    static FakeWebApi* web;
    // Each test keeps its secrets under a service name of its own.
    testing::TestContext test{web->baseUrl(),
                              std::make_unique<KeychainCredentialStore>(
                                  QStringLiteral("halvane-settings-test/") +
                                  QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()))};
    // Installs a recording desktop in the context; opened URLs and the clipboard land here instead
    // of on the real desktop.
    testing::RecordingDesktop& desktop = testing::installDesktop(test);
    QQmlEngine engine;
    // Must come after engine and test, whose settings it takes.
    TessmoorAppState frame{engine, test.settings()};
    std::unique_ptr<NuvSettingsPageState> state;
    QStringList bars;
    QList<QPair<QUrl, QVariantMap>> pushed;
};

FakeWebApi* SettingsPageTest::web = nullptr;

TEST_F(SettingsPageTest, AnOpeningStartsOnTheAccountTabWithEveryOptionTicked) {
    NuvSettingsPageState& settings = open();
    // value(0) yields an empty pair when nothing was pushed, so a missing push fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(pushed.value(0).first, settingsPageUrl());
    EXPECT_EQ(settings.selectedTab(), NuvSettingsPageState::PreferencesTab::account);
    EXPECT_EQ(settings.appVersion(), QStringLiteral("0.1.0"));
    EXPECT_FALSE(settings.loggedIn());
    EXPECT_FALSE(settings.launchOnStartup());
    EXPECT_FALSE(settings.connectOnLaunch());
    EXPECT_EQ(settings.displayName(), QStringLiteral("Guest"));
    // With no avatar saved, the picture comes from the web API's base URL.
    EXPECT_EQ(settings.avatarSource(), QUrl(web->baseUrl() + QStringLiteral("/assets/dist/images/default-avatar.png")));
    EXPECT_EQ(settings.subscriptionNote(), std::nullopt);
    EXPECT_EQ(settings.signButtonText(), QStringLiteral("Sign In"));

    // The marks change and go nowhere: nothing is saved, and a new opening shows all five ticked.
    const QByteArray preferencesBefore = fileContent(test.preferenceFile());
    // These four marks accept a write and show it at once.
    for (const char* mark : {"networkLock", "allowLan", "shareDiagnostics", "ipv6LeakProtection"}) {
        EXPECT_TRUE(settings.setProperty(mark, false));
        EXPECT_FALSE(settings.property(mark).toBool()) << mark;
    }
    // setProperty returns false here: ownDnsOnly cannot be written from outside, which is why the
    // DNS row does not react on screen.
    EXPECT_FALSE(settings.setProperty("ownDnsOnly", false));
    settings.selectTab(static_cast<int>(NuvSettingsPageState::PreferencesTab::about));
    // Seven is not a tab; the selection stays on About.
    settings.selectTab(7);
    EXPECT_EQ(settings.selectedTab(), NuvSettingsPageState::PreferencesTab::about);
    runEventsFor(50ms);  // a fixed time, since it shows that nothing is saved
    EXPECT_EQ(fileContent(test.preferenceFile()), preferencesBefore);

    // A fresh state: the marks are back to ticked and the tab to Account, since nothing was kept.
    NuvSettingsPageState& reopened = open();
    EXPECT_TRUE(reopened.networkLock() && reopened.allowLan() && reopened.shareDiagnostics() &&
                reopened.ipv6LeakProtection() && reopened.ownDnsOnly());
    EXPECT_EQ(reopened.selectedTab(), NuvSettingsPageState::PreferencesTab::account);
}

TEST_F(SettingsPageTest, SignedInIsATokenOrAUserNameWithAPassword) {
    struct Case {
        const char* name;
        QString token, username, password;
        bool loggedIn;
    };
    // Only non-empty values are saved, so an empty field means the key is absent. A name of spaces
    // counts as blank, while a name with surrounding spaces still signs in.
    const std::vector<Case> cases{
        {"token only", QStringLiteral("tok"), {}, {}, true},
        {"name and password", {}, QStringLiteral(" user@example.com "), QStringLiteral("pw"), true},
        {"blank name", {}, QStringLiteral("   "), QStringLiteral("pw"), false},
        {"no password", {}, QStringLiteral("user@example.com"), {}, false},
        {"nothing", {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's sign-in keys.
        TearDown();
        for (const auto& [key, value] : {std::pair{"token", c.token}, {"username", c.username}, {"password", c.password}}) {
            if (!value.isEmpty()) {
                save(QString::fromLatin1(key), value);
            }
        }
        NuvSettingsPageState& settings = open();
        EXPECT_EQ(settings.loggedIn(), c.loggedIn);
        EXPECT_EQ(settings.signButtonText(), c.loggedIn ? QStringLiteral("Sign Out") : QStringLiteral("Sign In"));
    }
}

TEST_F(SettingsPageTest, TheSubscriptionLineIsMadeOnceInTheLanguageOfTheOpening) {
    struct Case {
        const char* name;
        QString end;
        bool chinese;
        std::optional<QString> note;
    };
    const std::vector<Case> cases{
        {"date", QStringLiteral("2031-01-31"), false, QStringLiteral("Subscribed until 2031-01-31")},
        {"date in Chinese", QStringLiteral("2031-01-31"), true, QStringLiteral("订阅到 2031-01-31")},
        {"permanent", QStringLiteral("永久"), false, QStringLiteral("Permanent subscription")},
        {"permanent among other text", QStringLiteral("会员 永久 2099"), true, QStringLiteral("永久订阅")},
        {"no end", QString(), false, std::nullopt},
    };
    // Saved once for all cases, so every case is signed in.
    save(QStringLiteral("token"), QStringLiteral("tok"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Switched before open(), since the note is made in the language the screen opens in.
        frame.switchLocale(c.chinese ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
        // An empty end is still saved, and that is what gives no note in the last case.
        save(QStringLiteral("subscription_end_time"), c.end);
        EXPECT_EQ(open().subscriptionNote(), c.note);
    }

    // A language switch on the screen changes its texts but not the line.
    frame.switchLocale(QStringLiteral("en_US"));
    save(QStringLiteral("subscription_end_time"), QStringLiteral("2031-01-31"));
    NuvSettingsPageState& settings = open();
    // The row switches the screen to Chinese. The button text follows, but the subscription line
    // was made at opening and stays in English.
    settings.setLanguageRow(QStringLiteral("zh_CN"), true);
    EXPECT_TRUE(settings.chinese());
    EXPECT_EQ(settings.signButtonText(), QStringLiteral("退出登录"));
    EXPECT_EQ(settings.subscriptionLine(), QStringLiteral("Subscribed until 2031-01-31"));
    // Signed out, there is no line whatever is saved.
    TearDown();
    EXPECT_EQ(open().subscriptionNote(), std::nullopt);
}

TEST_F(SettingsPageTest, ALanguageRowSwitchesAndSavesOnlyWhenTheClickTicksIt) {
    NuvSettingsPageState& settings = open();
    // The ticked English row clicked again (false means the click unticks it): no switch and
    // nothing saved.
    settings.setLanguageRow(QStringLiteral("en_US"), false);  // the ticked row clicked again
    EXPECT_FALSE(settings.chinese());
    runEventsFor(50ms);  // a fixed time, since it shows that nothing is saved
    EXPECT_EQ(saved(QStringLiteral("app_locale")), std::nullopt);

    // A ticking click switches the frame's locale at once. The saved code is the short form, "zh",
    // while the locale name is "zh_CN".
    settings.setLanguageRow(QStringLiteral("zh_CN"), true);
    EXPECT_EQ(frame.localeName(), QStringLiteral("zh_CN"));
    EXPECT_EQ(settings.displayName(), QStringLiteral("游客"));
    // The save finishes later than the switch, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return saved(QStringLiteral("app_locale")) == QStringLiteral("zh"); }));

    // Unticking the Chinese row leaves the language as it is; only ticking another row switches.
    settings.setLanguageRow(QStringLiteral("zh_CN"), false);
    EXPECT_EQ(frame.localeName(), QStringLiteral("zh_CN"));
    settings.setLanguageRow(QStringLiteral("en_US"), true);
    EXPECT_EQ(frame.localeName(), QStringLiteral("en_US"));
    EXPECT_TRUE(waitUntil([&] { return saved(QStringLiteral("app_locale")) == QStringLiteral("en"); }));
}

TEST_F(SettingsPageTest, StartAtLogonIsRegisteredAndRemovedByTheMark) {
    // Registered before, the box still opens unticked; ticking registers again.
    ASSERT_TRUE(test.context().launchAtStartup->enable());
    NuvSettingsPageState& settings = open();
    EXPECT_FALSE(settings.launchOnStartup());

    // Each toggle creates or removes the entry before it returns, since the file is checked right
    // after the call.
    for (bool mark : {true, false, true, false}) {
        SCOPED_TRACE(mark);
        settings._toggleLaunchOnStartup(mark);
        EXPECT_EQ(settings.launchOnStartup(), mark);
        EXPECT_EQ(QFile::exists(autostartEntry()), mark);
    }
    EXPECT_TRUE(bars.isEmpty());

    // A folder that cannot be made: the failure's text in a bar, the mark unchanged.
    QDir(autostartFolder()).removeRecursively();
    QFile blocker(autostartFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    settings._toggleLaunchOnStartup(true);
    EXPECT_FALSE(settings.launchOnStartup());
    ASSERT_EQ(bars.size(), 1);
    // The bar carries the failure's text, which names the folder.
    EXPECT_TRUE(bars.first().contains(autostartFolder())) << bars.first().toStdString();
}

TEST_F(SettingsPageTest, ConnectOnLaunchIsSavedThenShown) {
    NuvSettingsPageState& settings = open();
    // The mark is shown only after the save has been awaited.
    QCoro::waitFor(settings.saveConnectOnLaunch(true));
    EXPECT_TRUE(settings.connectOnLaunch());
    // A new opening reads the saved value back.
    EXPECT_TRUE(open().connectOnLaunch());
    // The earlier reference was destroyed by the second open(), so the current state is used.
    QCoro::waitFor(state->saveConnectOnLaunch(false));
    // Unticking stores false rather than removing the key.
    EXPECT_EQ(QCoro::waitFor(test.settings().getBool(QStringLiteral("connect_on_launch"))).value(), false);
}

TEST_F(SettingsPageTest, SignOutAsksFirstAndRemovesOnlyTheSignIn) {
    struct Case {
        const char* name;
        std::function<void(AppDialogs&)> answer;
        bool signedOut;
    };
    // choose(0) is Cancel and choose(1) is Sign Out, in the order of the button labels checked
    // below.
    const std::vector<Case> cases{
        {"cancelled", [](AppDialogs& d) { d.choose(0); }, false},
        {"dismissed", [](AppDialogs& d) { d.dismiss(); }, false},
        {"confirmed", [](AppDialogs& d) { d.choose(1); }, true},
    };
    signInWithToken();
    // Name, password, invite code and expiry are saved too, so the test can show that only token,
    // name and password are removed.
    save(QStringLiteral("username"), QStringLiteral("user@example.com"));
    save(QStringLiteral("password"), QStringLiteral("correct horse"));
    save(QStringLiteral("invite_code"), QStringLiteral("INV9"));
    ASSERT_TRUE(QCoro::waitFor(test.settings().setInt(QStringLiteral("token_expires_at"), 42)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NuvSettingsPageState& settings = open();
        // Two every time, because a case that does not sign out pops its page at the end of the
        // loop.
        ASSERT_EQ(frame.router()->depth(), 2);
        // A bar already showing; signing out is expected to hide it.
        frame.messenger().showBar(MessageBar::plain(QStringLiteral("old bar")));
        // Cleared so that the check below shows sign-out sends no request to the web API.
        web->reset();

        settings._onSignButtonPressed();
        ASSERT_TRUE(frame.dialogs().shown());
        EXPECT_EQ(frame.dialogs().title(), QStringLiteral("Sign Out"));
        EXPECT_EQ(frame.dialogs().text(), QStringLiteral("Are you sure you want to sign out?"));
        EXPECT_EQ(frame.dialogs().buttonLabels(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Sign Out")}));
        c.answer(frame.dialogs());

        // A long wait where leaving is expected, and a short one where it must not happen.
        EXPECT_EQ(waitUntil([&] { return frame.router()->depth() == 1; }, c.signedOut ? 10s : 300ms), c.signedOut);
        EXPECT_EQ(settings.loggedIn(), !c.signedOut);
        EXPECT_EQ(frame.messenger().shown(), !c.signedOut);
        EXPECT_EQ(saved(QStringLiteral("token")).has_value(), !c.signedOut);
        EXPECT_EQ(saved(QStringLiteral("password")).has_value(), !c.signedOut);
        EXPECT_EQ(saved(QStringLiteral("username")).has_value(), !c.signedOut);
        EXPECT_TRUE(web->requests().isEmpty());
        frame.messenger().hideCurrentBar();
        if (!c.signedOut) {
            // Pops the page a cancelled or dismissed case left open.
            frame.router()->maybePop();
        }
    }
    // Everything else stays; the next opening shows the profile without a line.
    EXPECT_EQ(saved(QStringLiteral("invite_code")), QStringLiteral("INV9"));
    EXPECT_EQ(saved(QStringLiteral("subscription_end_time")), QStringLiteral("2031-01-31 23:59:59"));
    EXPECT_EQ(QCoro::waitFor(test.settings().getInt(QStringLiteral("token_expires_at"))).value(), 42);
    NuvSettingsPageState& after = open();
    // The nickname and avatar remain and show after sign-out; the name is shown trimmed.
    EXPECT_EQ(after.displayName(), QStringLiteral("Tester"));
    EXPECT_EQ(after.avatarSource(), QUrl(QStringLiteral("https://img.example.net/a.png")));
    EXPECT_EQ(after.signButtonText(), QStringLiteral("Sign In"));
    // With no sign-in, there is no subscription note even though the end time is still saved.
    EXPECT_EQ(after.subscriptionNote(), std::nullopt);
}

TEST_F(SettingsPageTest, TheSignOutQuestionIsInTheLanguageOfTheMoment) {
    save(QStringLiteral("token"), QStringLiteral("tok"));
    frame.switchLocale(QStringLiteral("zh_CN"));
    // The texts come from the locale at the moment of pressing, not from when the page was made.
    open()._onSignButtonPressed();
    EXPECT_EQ(frame.dialogs().title(), QStringLiteral("退出登录"));
    EXPECT_EQ(frame.dialogs().text(), QStringLiteral("确定要退出登录吗？"));
    EXPECT_EQ(frame.dialogs().buttonLabels(), (QStringList{QStringLiteral("取消"), QStringLiteral("退出")}));
    // Dismissed, so no dialog is left open at the end of the test.
    frame.dialogs().dismiss();
}

TEST_F(SettingsPageTest, SignInGoesToTheSignInScreen) {
    // Signed out, the same button asks nothing and goes to the sign-in screen.
    open()._onSignButtonPressed();
    EXPECT_FALSE(frame.dialogs().shown());
    EXPECT_EQ(frame.router()->location(), QStringLiteral("/login"));
    // Depth one: the sign-in screen takes the place of the stack instead of being pushed above the
    // settings page.
    EXPECT_EQ(frame.router()->depth(), 1);
}

TEST_F(SettingsPageTest, FaqAndMyAccountOpenTheWebSite) {
    struct Case {
        const char* name;
        bool withCredentials;
        bool withToken;
        std::function<void(NuvSettingsPageState&)> press;
        QString opened;  // after the web base; "sso" for the single-sign-on page
    };
    // A token alone still opens the sign-in page; only with a name and password saved does My
    // Account go through single sign-on.
    const std::vector<Case> cases{
        {"FAQ", false, false, [](NuvSettingsPageState& s) { QCoro::waitFor(s._openFaq()); }, QStringLiteral("/faq.html")},
        {"my account signed out", false, false, [](NuvSettingsPageState& s) { QCoro::waitFor(s._openMyAccount()); },
         QStringLiteral("/user/login/index.html")},
        {"my account by token only", false, true, [](NuvSettingsPageState& s) { QCoro::waitFor(s._openMyAccount()); },
         QStringLiteral("/user/login/index.html")},
        {"my account signed in", true, true, [](NuvSettingsPageState& s) { QCoro::waitFor(s._openMyAccount()); },
         QStringLiteral("sso")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the sign-in keys, including the token the previous case's login stored.
        TearDown();
        desktop.calls.clear();
        if (c.withCredentials) {
            save(QStringLiteral("username"), QStringLiteral("user@example.com"));
            save(QStringLiteral("password"), QStringLiteral("correct horse"));
        }
        if (c.withToken) {
            // A token the fake web API knows, from a real sign-in.
            auto login = QCoro::waitFor(ApiService(QStringLiteral("http://127.0.0.1:9"), test.context())
                                            .webLogin(QStringLiteral("user@example.com"), QStringLiteral("correct horse")));
            ASSERT_TRUE(login && login->ok);
        }
        c.press(open());
        ASSERT_EQ(testing::launchedUrls(desktop).size(), 1);
        // The single-sign-on token comes from the fake web API, so only the URL's start is
        // compared.
        if (c.opened == QLatin1String("sso")) {
            EXPECT_TRUE(testing::launchedUrls(desktop).first().startsWith(web->baseUrl() + QStringLiteral("/user/sso/login?token=sso-")))
                << testing::launchedUrls(desktop).first().toStdString();
        } else {
            EXPECT_EQ(testing::launchedUrls(desktop).first(), web->baseUrl() + c.opened);
        }
        EXPECT_TRUE(bars.isEmpty());
    }

    // A browser that cannot be opened: a plain bar with the failure's text.
    desktop.canLaunch = false;
    QCoro::waitFor(open()._openFaq());
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars.first().contains(QStringLiteral("/faq.html")));
}

TEST_F(SettingsPageTest, AFailedSignOnRequestShowsNothingAndIsReported) {
    save(QStringLiteral("username"), QStringLiteral("user@example.com"));
    save(QStringLiteral("password"), QStringLiteral("correct horse"));
    struct Case {
        const char* shape;
        bool reported;
    };
    // A refused answer (not signed in at the web API) is not ok: nothing at all. A broken
    // answer is a failure of the request: nothing shown, but the hook reports it.
    for (const Case& c : {Case{"", false}, Case{"status502", true}, Case{"code_not_one", false}}) {
        SCOPED_TRACE(c.shape);
        web->reset();
        // The failure applies only to the single-sign-on token path.
        web->setFailure(QString::fromLatin1(c.shape), QStringLiteral("/api/user/Sso/getToken"));
        desktop.calls.clear();
        QCoro::waitFor(open()._openMyAccount());
        // Exactly one request each time, so a failure is not retried.
        EXPECT_EQ(requestsTo(QStringLiteral("/api/user/Sso/getToken")).size(), 1);
        EXPECT_TRUE(testing::launchedUrls(desktop).isEmpty());
        EXPECT_TRUE(bars.isEmpty());
        // Reporting happens after the call returns, so it is waited for: long where a report is
        // expected, short where none should come.
        const bool reported = waitUntil([&] { return !requestsTo(QStringLiteral("/api/tessmoor/Report/reportError")).isEmpty(); },
                                        c.reported ? 10s : 500ms);
        EXPECT_EQ(reported, c.reported);
        if (reported) {
            // The report carries the failing status.
            EXPECT_TRUE(requestsTo(QStringLiteral("/api/tessmoor/Report/reportError")).first().body.contains(QStringLiteral("502")));
        }
    }
}

TEST_F(SettingsPageTest, TheInvitationGoesToTheClipboardInChineseWithACopiedBar) {
    // The empty code runs in English and INV123 in Chinese. In the first case no code is saved, so
    // the URL ends at "invite_code=".
    for (const QString& code : {QString(), QStringLiteral("INV123")}) {
        SCOPED_TRACE(code.toStdString());
        if (!code.isEmpty()) {
            save(QStringLiteral("invite_code"), code);
        }
        frame.switchLocale(code.isEmpty() ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
        // Cleared so that this case's bar is the only one in the list.
        bars.clear();
        QCoro::waitFor(open()._copyInvitation());
        EXPECT_EQ(desktop.clipboard,
                  kInvitePrefix + web->baseUrl() + QStringLiteral("/user/register/index.html?invite_code=") + code);
        // Only the bar follows the language; the clipboard text is the same in both.
        EXPECT_EQ(bars, QStringList{code.isEmpty() ? QStringLiteral("Copied") : QStringLiteral("已复制")});
        ASSERT_TRUE(frame.messenger().current().has_value());
        EXPECT_TRUE(frame.messenger().current()->floating);
        EXPECT_EQ(frame.messenger().current()->duration, std::chrono::milliseconds(2000));
        // Hidden so that the next case's bar becomes the current one.
        frame.messenger().hideCurrentBar();
    }
}

TEST_F(SettingsPageTest, TheArticlesOpenByTheirIds) {
    NuvSettingsPageState& settings = open();
    // The ids 11, 10 and 12 come from the About tab's three articles.
    for (const QString& id : {QStringLiteral("11"), QStringLiteral("10"), QStringLiteral("12")}) {
        pushed.clear();
        settings.openArticle(id);
        ASSERT_EQ(pushed.size(), 1);
        EXPECT_TRUE(pushed.first().first.toString().endsWith(QStringLiteral("/PrivacyPage.qml")));
        EXPECT_EQ(pushed.first().second.value(QStringLiteral("pageId")).toString(), id);
        // Pops the article so each one is pushed over the settings page.
        frame.router()->maybePop();
    }
    // leave() pops the settings page, back to the main screen.
    settings.leave();
    EXPECT_EQ(frame.router()->depth(), 1);
}

TEST_F(SettingsPageTest, UntickedDiagnosticsStillReport) {
    NuvSettingsPageState& settings = open();
    settings.setProperty("shareDiagnostics", false);
    // Unticking sharing does not stop uncaught errors from reaching the report endpoint.
    handleUncaughtError(QStringLiteral("Bad state: after unticking"));
    EXPECT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("/api/tessmoor/Report/reportError")).isEmpty(); }));
}

TEST_F(SettingsPageTest, AClosedScreenShowsNothingButItsRemovalsFinish) {
    save(QStringLiteral("token"), QStringLiteral("tok"));
    NuvSettingsPageState& settings = open();
    // The sign-out starts, then the screen is closed before it finishes.
    auto signingOut = settings._signOut();
    settings.dispose();
    QCoro::waitFor(std::move(signingOut));
    // The removal still completes, but the closed state neither updates its sign-in flag nor pops
    // its page.
    EXPECT_EQ(saved(QStringLiteral("token")), std::nullopt);
    EXPECT_TRUE(settings.loggedIn());
    EXPECT_EQ(frame.router()->depth(), 2);

    // After dispose, copying the invitation shows no bar.
    QCoro::waitFor(settings._copyInvitation());
    EXPECT_TRUE(bars.isEmpty());
}

}  // namespace
}  // namespace halvane::ui
