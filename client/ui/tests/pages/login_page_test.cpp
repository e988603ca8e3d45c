// The sign-in screen's state against the independent fake web API, with the real credential
// store (a private Secret Service, see support/run_with_keyring.sh): what is sent, what is saved
// where and in which case, what the user is shown, where the screen goes, and the links through a
// recording desktop.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

#include "app.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "pages/login_page_state.hpp"
#include "recording_desktop.hpp"
#include "secret_service.hpp"
#include "test_context.hpp"
#include "settings/keychain_credential_store.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {
namespace {

using namespace std::chrono_literals;
using testing::FakeWebApi;
using testing::preferenceFile;
using testing::RecordingDesktop;
using testing::secretsInTheStore;
using testing::runEventsFor;
using testing::TestContext;
using testing::waitUntil;

// A fixed clock for the sign-in state, so the saved expiry can be checked exactly: kSignInTime +
// 15'552'000'000 - 5'000 gives 1'780'551'995'000.
constexpr qint64 kSignInTime = 1'765'000'000'000;
// The fake answers sign-ins on this path, and loginRequests keeps only requests sent to it.
const QString kLoginPath = QStringLiteral("/api/user/Public/login");

// One fake web API for the whole program: starting it makes a certificate authority.
FakeWebApi& web() {
    // Built on the first call and kept for the whole program, so every test shares one fake; SetUp
    // resets it at the start of each test.
    static FakeWebApi fake;
    return fake;
}

// The sign-in screen on a frame of its own, at "/login", with a fresh preference folder and its
// own entries in the Secret Service.
class LoginPageTest : public ::testing::Test {
protected:
    // The fake must have started before anything points at its base URL. Each test then gets a new
    // context, credential store, frame and page state, in that order, because each of these is
    // built from the one before it.
    void SetUp() override {
        ASSERT_TRUE(web().started());
        web().reset();
        // Numbers the credential-store names "HalvaneTest/login-1", "HalvaneTest/login-2" and so
        // on, so each test reads its own store entries.
        static int serial = 0;
        test = std::make_unique<TestContext>(
            web().baseUrl(),
            std::make_unique<KeychainCredentialStore>(QStringLiteral("HalvaneTest/login-%1").arg(++serial)), 1500ms);
        // Borrowed from the context, which keeps ownership; it stays valid only while `test`
        // lives.
        desktop = &test->desktop();
        frame = std::make_unique<TessmoorAppState>(engine, test->settings());
        // Connected before the page state exists, so every bar requested from the first sign-in on
        // is recorded in order, and tests can compare the whole list.
        QObject::connect(&frame->messenger(), &Messenger::barRequested,
                         [this](const QString& text) { bars.append(text); });
        frame->router()->go(QStringLiteral("/login"));
        // The options' clock always returns kSignInTime, so the expiry the screen saves does not
        // depend on when the test runs.
        login = std::make_unique<LoginPageState>(frame.get(), LoginPageOptions{[] { return kSignInTime; }});
    }

    // Removes both secrets before the next test starts; waitFor blocks until each removal has
    // finished.
    void TearDown() override {
        for (const char* key : {"password", "token"}) {
            QCoro::waitFor(test->settings().remove(QString::fromLatin1(key)));
        }
    }

    // Types into both fields, presses the button and waits until the sign-in has ended.
    void signIn(const QString& username, const QString& password) {
        // Refused input may end the sign-in without loading ever becoming true; the wait then
        // passes at once. A request that runs ends within the 10 s the wait allows.
        login->setUsername(username);
        login->setPassword(password);
        login->signIn();
        ASSERT_TRUE(waitUntil([&] { return !login->isLoading(); }, 10s));
    }

    // Accepts every sign-in with this answer.
    static void acceptWith(const QByteArray& answer) {
        // Replaces the fake's answer on the login path. A test that never calls this gets the
        // fake's own answer, which the first test expects to carry the nickname "Tester" and the
        // invite code "INV123".
        web().setAnswer(kLoginPath, 200, QStringLiteral("application/json"), answer);
    }

    // Returns the requests the fake recorded on the login path, in the order it lists them. Other
    // paths are dropped, so tests count sign-in attempts only.
    QList<FakeWebApi::Request> loginRequests() const {
        QList<FakeWebApi::Request> found;
        for (const FakeWebApi::Request& request : web().requests()) {
            if (request.path == kLoginPath) {
                found.append(request);
            }
        }
        return found;
    }

    // The preference file parsed as JSON. Refusal and failure tests expect it to stay an empty
    // object.
    QJsonObject preferences() const { return preferenceFile(test->preferenceFile()); }
    // Waits for the store's answer and reduces it to an optional text, so that a missing secret
    // compares equal to std::nullopt.
    std::optional<QString> secret(const char* key) {
        auto value = QCoro::waitFor(test->settings().getString(QString::fromLatin1(key)));
        return value ? *value : std::nullopt;
    }
    QString location() const { return frame->router()->location(); }
    // True only while the messenger has a current bar and that bar is marked as an error. Plain
    // success bars leave it false.
    bool errorBarShown() const { return frame->messenger().current() && frame->messenger().current()->error; }

    // Declared before `frame`, so it is destroyed after the frame that was built on it. Likewise
    // `test` outlives `frame`, which holds its settings.
    QQmlEngine engine;
    std::unique_ptr<TestContext> test;
    RecordingDesktop* desktop = nullptr;
    std::unique_ptr<TessmoorAppState> frame;
    std::unique_ptr<LoginPageState> login;
    QStringList bars;
};

// Whether "Remember login state" is ticked changes nothing.
class LoginRememberTest : public LoginPageTest, public ::testing::WithParamInterface<bool> {};

// Runs twice, with the box unticked and ticked. Both runs must send the same request and save the
// same values.
TEST_P(LoginRememberTest, AnAcceptedSignInSendsTheTrimmedNameAndSavesEverythingThenGoesHome) {
    login->setRememberLogin(GetParam());
    EXPECT_EQ(login->rememberLogin(), GetParam());
    signIn(QStringLiteral("  user@example.com \t"), QStringLiteral("correct horse"));

    const QList<FakeWebApi::Request> sent = loginRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].body.toUtf8()).object(),
              (QJsonObject{{"username", "user@example.com"}, {"password", "correct horse"}}));

    // The secrets are in the Secret Service and not in the preference file.
    const QJsonObject file = preferences();
    EXPECT_EQ(file.value("username").toString(), QStringLiteral("user@example.com"));
    EXPECT_EQ(file.value("user_nickname").toString(), QStringLiteral("Tester"));
    EXPECT_EQ(file.value("user_avatar").toString(), QString());
    EXPECT_EQ(file.value("invite_code").toString(), QStringLiteral("INV123"));
    // The screen's clock value plus 15'552'000'000, minus 5'000.
    EXPECT_EQ(file.value("token_expires_at").toInteger(), kSignInTime + 15'552'000'000 - 5'000);
    EXPECT_FALSE(file.contains("password"));
    EXPECT_FALSE(file.contains("token"));
    // Lists what the private Secret Service holds, so the password and token can be found there
    // while the preference file lacks them.
    const QStringList secrets = secretsInTheStore();
    EXPECT_TRUE(secrets.contains(QStringLiteral("correct horse")));
    const std::optional<QString> token = secret("token");
    ASSERT_TRUE(token.has_value());
    // The token the fake issues by default has 32 characters; the screen stores it unchanged.
    EXPECT_EQ(token->size(), 32);
    EXPECT_TRUE(secrets.contains(*token));

    // The success text is a plain bar, and the main screen follows.
    EXPECT_EQ(bars, QStringList{QStringLiteral("登录成功")});
    EXPECT_FALSE(errorBarShown());
    EXPECT_EQ(location(), QStringLiteral("/"));
}

// testing::Bool() instantiates the suite once with false and once with true.
INSTANTIATE_TEST_SUITE_P(RememberBox, LoginRememberTest, ::testing::Bool());

// Unlike the user name, the password is not trimmed. Its leading and trailing spaces must reach
// both the request and the store.
TEST_F(LoginPageTest, ThePasswordIsSentAndSavedExactlyAsTyped) {
    acceptWith(R"({"code":1,"msg":"ok","data":{"token":"t-1","user":{"user_nickname":"N"}}})");
    signIn(QStringLiteral("user@example.com"), QStringLiteral("  pass word  "));
    ASSERT_EQ(loginRequests().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(loginRequests()[0].body.toUtf8()).object().value("password").toString(),
              QStringLiteral("  pass word  "));
    EXPECT_EQ(secret("password"), QStringLiteral("  pass word  "));
}

// One case of input that is refused before any request is sent: the two field texts and the single
// bar expected.
struct Refusal {
    const char* name;
    QString username;
    QString password;
    QString shown;
};

class LoginRefusalTest : public LoginPageTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LoginRefusalTest, BlankFieldsAreRefusedWithoutARequest) {
    signIn(GetParam().username, GetParam().password);
    EXPECT_EQ(bars, QStringList{GetParam().shown});
    EXPECT_TRUE(errorBarShown());
    EXPECT_TRUE(loginRequests().isEmpty());
    // Nothing at all is written to the preference file, not even the user name.
    EXPECT_TRUE(preferences().isEmpty());
    EXPECT_EQ(location(), QStringLiteral("/login"));
    // The fields keep their texts.
    EXPECT_EQ(login->username(), GetParam().username);
    EXPECT_EQ(login->password(), GetParam().password);
}

// The name generator uses each case's `name`, so failing cases show up as, for example,
// "Fields/LoginRefusalTest.BothEmpty".
INSTANTIATE_TEST_SUITE_P(
    Fields, LoginRefusalTest,
    ::testing::Values(Refusal{"EmptyName", QString(), QStringLiteral("pw"), QStringLiteral("Please enter email")},
                      Refusal{"BlankName", QStringLiteral(" \t "), QStringLiteral("pw"),
                              QStringLiteral("Please enter email")},
                      Refusal{"BothEmpty", QString(), QString(), QStringLiteral("Please enter email")},
                      Refusal{"EmptyPassword", QStringLiteral("a@b.c"), QString(),
                              QStringLiteral("Please enter password")},
                      Refusal{"BlankPassword", QStringLiteral("a@b.c"), QStringLiteral("   "),
                              QStringLiteral("Please enter password")}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepted answers of other shapes: what is saved and what is shown.
struct Acceptance {
    // One answer body the fake returns with status 200, and what the screen must save and show in
    // reply.
    const char* name;
    QByteArray answer;
    QJsonObject savedPreferences;  // besides "username"
    std::optional<QString> savedToken;
    QStringList shown;
};

class LoginAcceptanceTest : public LoginPageTest, public ::testing::WithParamInterface<Acceptance> {};

// The expected preferences always gain the trimmed user name, and the password is saved in every
// case, even when no token arrives.
TEST_P(LoginAcceptanceTest, SavesWhatTheAnswerCarriesAndGoesHome) {
    acceptWith(GetParam().answer);
    signIn(QStringLiteral("user@example.com"), QStringLiteral("pw"));
    QJsonObject expected = GetParam().savedPreferences;
    expected.insert("username", "user@example.com");
    EXPECT_EQ(preferences(), expected);
    EXPECT_EQ(secret("password"), QStringLiteral("pw"));
    EXPECT_EQ(secret("token"), GetParam().savedToken);
    EXPECT_EQ(bars, GetParam().shown);
    EXPECT_EQ(location(), QStringLiteral("/"));
}

// The expiry each case with a token in its data expects to be saved, derived as in the first test.
const qint64 kExpiry = kSignInTime + 15'552'000'000 - 5'000;

INSTANTIATE_TEST_SUITE_P(
    Answers, LoginAcceptanceTest,
    ::testing::Values(
        // The nickname falls back to the same word in both languages; the others to empty texts.
        Acceptance{"UserWithoutValues", R"({"code":1,"msg":"hi","data":{"token":"t-2","user":{}}})",
                   QJsonObject{{"user_nickname", "游客"}, {"user_avatar", ""}, {"invite_code", ""},
                               {"token_expires_at", kExpiry}},
                   QStringLiteral("t-2"), QStringList{QStringLiteral("hi")}},
        Acceptance{"NoUserObject", R"({"code":"1","msg":"hi","data":{"token":"t-3","user":"x"}})",
                   QJsonObject{{"user_nickname", "游客"}, {"user_avatar", ""}, {"invite_code", ""},
                               {"token_expires_at", kExpiry}},
                   QStringLiteral("t-3"), QStringList{QStringLiteral("hi")}},
        // Without a token in the data nothing of the account is written by the screen; a token at
        // the answer's top level is kept by the client all the same.
        Acceptance{"TokenOnlyAtTopLevel", R"({"code":1,"msg":"welcome","token":"top","data":{"user":{"user_nickname":"N"}}})",
                   QJsonObject{}, QStringLiteral("top"), QStringList{QStringLiteral("welcome")}},
        Acceptance{"NoData", R"({"code":1})", QJsonObject{}, std::nullopt, QStringList{}},
        Acceptance{"NullToken", R"({"code":1,"msg":"m","data":{"token":null}})", QJsonObject{}, std::nullopt,
                   QStringList{QStringLiteral("m")}},
        // An empty token counts as present.
        Acceptance{"EmptyToken",
                   R"({"code":1,"msg":"m","data":{"token":"","user":{"user_nickname":"N","avatar":"https://a/b.png","invite_code":7}}})",
                   QJsonObject{{"user_nickname", "N"}, {"user_avatar", "https://a/b.png"}, {"invite_code", "7"},
                               {"token_expires_at", kExpiry}},
                   QString(), QStringList{QStringLiteral("m")}},
        // An empty message shows no bar.
        Acceptance{"EmptyMessage", R"({"code":1,"msg":"","data":{"token":"t-4","user":{"user_nickname":"N"}}})",
                   QJsonObject{{"user_nickname", "N"}, {"user_avatar", ""}, {"invite_code", ""},
                               {"token_expires_at", kExpiry}},
                   QStringLiteral("t-4"), QStringList{}},
        Acceptance{"MessageUnderItsOtherName", R"({"code":1,"message":"hello","data":{}})", QJsonObject{},
                   std::nullopt, QStringList{QStringLiteral("hello")}}),
    [](const auto& info) { return std::string(info.param.name); });

// One failing sign-in. A non-empty `shape` makes the fake fail in that way; otherwise a non-empty
// `answer` is canned. With neither set, the fake's default answer decides, which rejects the
// password "wrong".
struct Failure {
    const char* name;
    QString shape;        // of the fake, or empty
    QByteArray answer;    // canned, when there is no shape
    QString password;
    QString shown;
};

class LoginFailureTest : public LoginPageTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(LoginFailureTest, ShowsWhyAndSavesNothing) {
    // `shape` takes precedence over `answer`. The WrongPassword case sets neither, so the fake
    // keeps its default behaviour.
    if (!GetParam().shape.isEmpty()) {
        web().setFailure(GetParam().shape, kLoginPath);
    } else if (!GetParam().answer.isEmpty()) {
        acceptWith(GetParam().answer);
    }
    signIn(QStringLiteral("user@example.com"), GetParam().password);
    // Exactly one bar must be shown; the joined list is printed if more appear.
    ASSERT_EQ(bars.size(), 1) << bars.join(u'|').toStdString();
    // A trailing '*' turns the check into a prefix match, for a timeout whose text after "Network
    // error: " is not fixed. For example, "Network error: *" is chopped to "Network error: ".
    if (GetParam().shown.endsWith(u'*')) {
        EXPECT_TRUE(bars[0].startsWith(GetParam().shown.chopped(1))) << bars[0].toStdString();
    } else {
        EXPECT_EQ(bars[0], GetParam().shown);
    }
    EXPECT_TRUE(errorBarShown());
    EXPECT_TRUE(preferences().isEmpty());
    EXPECT_EQ(secret("password"), std::nullopt);
    EXPECT_EQ(location(), QStringLiteral("/login"));
    // The loading flag must clear on failure, or the next press would be ignored.
    EXPECT_FALSE(login->isLoading());
    EXPECT_EQ(login->password(), GetParam().password);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoginFailureTest,
    ::testing::Values(
        Failure{"WrongPassword", {}, {}, QStringLiteral("wrong"), QStringLiteral("Sign in failed: 用户名或密码错误")},
        Failure{"RefusedWithoutMessage", {}, R"({"code":0,"data":null})", QStringLiteral("pw"),
                QStringLiteral("Sign in failed: 登录失败")},
        Failure{"NotJson", QStringLiteral("non_json"), {}, QStringLiteral("pw"),
                QStringLiteral("Sign in failed: non-json response: this is not json")},
        Failure{"HttpStatus", QStringLiteral("status502"), {}, QStringLiteral("pw"),
                QStringLiteral("Network error: HTTP 502: Bad Gateway")},
        Failure{"TimedOut", QStringLiteral("slow"), {}, QStringLiteral("pw"), QStringLiteral("Network error: *")}),
    [](const auto& info) { return std::string(info.param.name); });

// The first sign-in is refused for the empty name and the second is rejected by the fake, so both
// the refusal text and the failure text are checked in Chinese.
TEST_F(LoginPageTest, InChineseTheTextsAreChinese) {
    frame->switchLocale(QStringLiteral("zh_CN"));
    signIn(QString(), QStringLiteral("pw"));
    signIn(QStringLiteral("user@example.com"), QStringLiteral("wrong"));
    EXPECT_EQ(bars, (QStringList{QStringLiteral("请输入邮箱"), QStringLiteral("登录失败: 用户名或密码错误")}));
}

// While loading is true, further presses send nothing. Waiting for the move to "/" makes sure the
// single request has finished before the requests are counted.
TEST_F(LoginPageTest, ASecondPressWhileARequestRunsSendsNothing) {
    login->setUsername(QStringLiteral("user@example.com"));
    login->setPassword(QStringLiteral("correct horse"));
    login->signIn();
    EXPECT_TRUE(login->isLoading());
    login->signIn();
    login->signIn();
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/"); }, 10s));
    EXPECT_EQ(loginRequests().size(), 1);
}

// Once the answer arrives, the account is still saved, but with the page state gone the screen
// shows no bar and does not navigate.
TEST_F(LoginPageTest, AScreenLeftDuringTheRequestStillSavesButShowsAndNavigatesNothing) {
    login->setUsername(QStringLiteral("user@example.com"));
    login->setPassword(QStringLiteral("correct horse"));
    login->signIn();
    // The router holds only "/login", so back goes to "/" at once.
    login->back();  // the only page: the back control goes to "/"
    EXPECT_EQ(location(), QStringLiteral("/"));
    // The page stack deletes the page, and its state with it, while the answer is on its way.
    login.reset();
    // A move elsewhere makes any late navigation to "/" visible in location().
    frame->router()->go(QStringLiteral("/nuv"));  // somewhere the sign-in must not leave
    // The expiry is written last, so its presence means every other value has already been saved.
    ASSERT_TRUE(waitUntil([&] { return preferences().contains("token_expires_at"); }, 10s));
    // The expiry is saved last; a fixed time after it shows that nothing is shown or navigated.
    runEventsFor(200ms);
    // The fake's default answer gives the full set of account values.
    EXPECT_EQ(preferences(), (QJsonObject{{"username", "user@example.com"},
                                          {"user_nickname", "Tester"},
                                          {"user_avatar", ""},
                                          {"invite_code", "INV123"},
                                          {"token_expires_at", kExpiry}}));
    EXPECT_EQ(secret("password"), QStringLiteral("correct horse"));
    const std::optional<QString> token = secret("token");
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->size(), 32);
    EXPECT_EQ(location(), QStringLiteral("/nuv"));
    EXPECT_TRUE(bars.isEmpty());
}

// Back replaces the stack with the main screen alone: a depth of 1.
TEST_F(LoginPageTest, TheBackControlEndsOnTheMainScreen) {
    login->back();
    EXPECT_EQ(location(), QStringLiteral("/"));
    EXPECT_EQ(frame->router()->depth(), 1);
}

// Each link first asks canLaunchUrl and then calls launchUrl, giving six calls for three links.
// Only openLink is awaited, so the wait covers the two calls that are not.
TEST_F(LoginPageTest, LinksOpenTheirPagesOnlyWhenTheDesktopCan) {
    const QString base = web().baseUrl();
    QCoro::waitFor(login->openLink(QString::fromLatin1(LoginPageState::kForgotPasswordPath)));
    login->openRegister();
    login->openHelp();
    ASSERT_TRUE(waitUntil([&] { return desktop->calls.size() >= 6; }));
    EXPECT_EQ(desktop->calls, (QStringList{
                                  "canLaunchUrl(" + base + "/user/login/findPassword.html)",
                                  "launchUrl(" + base + "/user/login/findPassword.html)",
                                  "canLaunchUrl(" + base + "/user/register/index.html)",
                                  "launchUrl(" + base + "/user/register/index.html)",
                                  "canLaunchUrl(" + base + "/faq.html)",
                                  "launchUrl(" + base + "/faq.html)",
                              }));
    desktop->calls.clear();
    // When the desktop cannot launch, only the check is made. No launch follows and no bar is
    // shown.
    desktop->canLaunch = false;
    login->openHelp();
    ASSERT_TRUE(waitUntil([&] { return !desktop->calls.isEmpty(); }));
    EXPECT_EQ(desktop->calls, QStringList{"canLaunchUrl(" + base + "/faq.html)"});
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(LoginPageTest, ThePasswordStartsHiddenAndTheButtonShowsIt) {
    EXPECT_TRUE(login->passwordHidden());
    login->togglePasswordHidden();
    EXPECT_FALSE(login->passwordHidden());
    // A null variant reads back as unticked.
    login->setRememberLogin(QVariant());
    EXPECT_FALSE(login->rememberLogin());
}

}  // namespace
}  // namespace halvane::ui
