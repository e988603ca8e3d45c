// app.so as the desktop host runs it: loaded with QLibrary, its entry point called with the host's
// engine, hidden window, plug-ins and version block. Runs with a private Secret Service, so that
// the saved secrets are real.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlAbstractUrlInterceptor>
#include <QTemporaryDir>

#include "debug_lines.hpp"
#include "event_loop.hpp"
#include "fake_plugins.hpp"
#include "loaded_app.hpp"
#include "qt_printing.hpp"
#include "settings/keychain_credential_store.hpp"

namespace {

using halvane::ui::testing::LoadedApp;
using halvane::ui::testing::waitUntil;

// Each test gets a freshly loaded app.so, a temporary folder for the XDG data and config homes,
// and a company name of its own, so preferences and secrets do not carry over between tests. The
// version block set on the engine carries that company name, and the preference folder and the
// secret store name are both built from it.
class AppEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty string from load means loading succeeded. On failure the fatal assertion ends
        // SetUp and the test body is skipped.
        ASSERT_EQ(app.load(), QString());
        // Set before start, so the app finds preferences.json under dataHome/company/halvane, and
        // the autostart check looks under dataHome/config.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dataHome.path() + QStringLiteral("/config")).toUtf8());
        app.engine.setProperty(halvane::ui_engine::kVersionProperty,
                               QVariantMap{{QStringLiteral("ProductName"), QStringLiteral("halvane")},
                                           {QStringLiteral("ProductVersion"), QStringLiteral("0.1.0")},
                                           {QStringLiteral("CompanyName"), company}});
    }

    // start returns 0 when the app came up and 1 when it refused or failed. The default is the
    // host's own contract version, and the two arguments include one with a space.
    int start(int abiVersion = halvane::ui_engine::kAbiVersion) {
        return app.start(abiVersion, {QStringLiteral("--flag"), QStringLiteral("two words")});
    }

    void addPlugins() {
        // Plug-ins reach the app as QObject pointers in engine properties, so tests that skip
        // addPlugins run without any.
        app.engine.setProperty(halvane::ui_engine::kWindowPlugin, QVariant::fromValue<QObject*>(&windowPlugin));
        app.engine.setProperty(halvane::ui_engine::kScreenPlugin, QVariant::fromValue<QObject*>(&screenPlugin));
    }

    // Must run before start, since the app reads its preferences while starting. The path is the
    // one preferencesText reads back.
    void writePreferences(const QByteArray& json) {
        const QString folder = dataHome.path() + QLatin1Char('/') + company + QStringLiteral("/halvane");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile preferences(folder + QStringLiteral("/preferences.json"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(json);
    }

    QString preferencesText() {
        QFile preferences(dataHome.path() + QLatin1Char('/') + company + QStringLiteral("/halvane/preferences.json"));
        // A missing file reads as an empty string, so contains checks on it are simply false.
        return preferences.open(QIODevice::ReadOnly) ? QString::fromUtf8(preferences.readAll()) : QString();
    }

    // Each test keeps its secrets under a name of its own.
    const QString company = QStringLiteral("TestCompany-") + QString::fromLatin1(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder and its files are removed when the fixture is destroyed.
    QTemporaryDir dataHome;
    halvane::ui::testing::FakeWindowPlugin windowPlugin;
    halvane::ui::testing::FakeScreenPlugin screenPlugin;
    // Declared last so it is destroyed first, while the plug-ins and the folder it uses still
    // exist.
    LoadedApp app{QStringLiteral(HALVANE_APP_SO)};
};

// With plug-ins, the window plug-in is initialized before anything else, then given its minimum
// size and shown. The router then swaps screens: /nuv shows the main screen again, and an unknown
// location shows the not-found text naming it.
TEST_F(AppEntryTest, StartsTheFrameAtTheMainScreenAndRoutes) {
    addPlugins();
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(windowPlugin.calls.value(0), QStringLiteral("ensureInitialized()"));
    EXPECT_TRUE(windowPlugin.calls.contains(QStringLiteral("setMinimumSize(315, 500)")));
    EXPECT_TRUE(windowPlugin.calls.contains(QStringLiteral("show()")));
    ASSERT_NE(app.appState(), nullptr);
    EXPECT_EQ(app.shownText(QStringLiteral("statusText")), QStringLiteral("Not Connected"));
    EXPECT_EQ(app.shownText(QStringLiteral("powerButton")), QStringLiteral("Connect"));
    EXPECT_EQ(app.findItem(QStringLiteral("messageBar")), nullptr);

    app.go(QStringLiteral("/login"));
    EXPECT_EQ(app.shownText(QStringLiteral("loginTitle")), QStringLiteral("Sign in to your account"));
    EXPECT_EQ(app.findItem(QStringLiteral("statusText")), nullptr);
    app.go(QStringLiteral("/nuv"));
    EXPECT_EQ(app.shownText(QStringLiteral("statusText")), QStringLiteral("Not Connected"));
    app.go(QStringLiteral("/nowhere"));
    EXPECT_EQ(app.shownText(QStringLiteral("notFoundLabel")), QStringLiteral("Page not found: no routes for location: /nowhere"));
    // Start-at-logon is only prepared.
    EXPECT_FALSE(QDir(dataHome.path() + QStringLiteral("/config/autostart")).exists());
}

TEST_F(AppEntryTest, RestoresTheSavedLanguageFromThePreferenceFolder) {
    // The saved code zh becomes the zh_CN locale. Switching back writes the code en,
    // pretty-printed with a space after the colon.
    writePreferences(R"({"app_locale":"zh"})");
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(app.appState()->property("localeName").toString(), QStringLiteral("zh_CN"));
    EXPECT_EQ(app.shownText(QStringLiteral("statusText")), QStringLiteral("未连接"));
    EXPECT_EQ(app.shownText(QStringLiteral("powerButton")), QStringLiteral("连接"));

    QMetaObject::invokeMethod(app.appState(), "switchLocale", Q_ARG(QString, QStringLiteral("en_US")));
    halvane::ui::testing::settle();
    EXPECT_EQ(app.shownText(QStringLiteral("statusText")), QStringLiteral("Not Connected"));
    EXPECT_TRUE(preferencesText().contains(R"("app_locale": "en")"));
}

// An expiry one millisecond in the past marks the saved token as expired. After the window is
// shown, the app moves to /login and shows the message bar. It also deletes the token from the
// secret store and drops the expiry from the preferences.
TEST_F(AppEntryTest, AfterTheFirstFrameAnExpiredTokenLeadsToSignInUnderABarThatStays) {
    halvane::ui::KeychainCredentialStore secrets(company + QStringLiteral("/halvane"));
    // Uses the same store name the app derives from the company, so the app finds this token.
    // waitFor blocks until the write finishes.
    ASSERT_TRUE(QCoro::waitFor(secrets.write(QStringLiteral("token"), QStringLiteral("old-token"))));
    writePreferences(QByteArray(R"({"token_expires_at":)") +
                     QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 1) + "}");
    ASSERT_EQ(start(), 0);
    // Nothing is checked before the screen's first frame (a fixed time, since it shows that nothing
    // happens).
    halvane::ui::testing::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(app.findItem(QStringLiteral("messageBar")), nullptr);

    // Showing the window gives the first frame, which starts the expiry check.
    ASSERT_TRUE(app.show(QSize(480, 760)));
    ASSERT_TRUE(waitUntil([&] { return app.findItem(QStringLiteral("loginTitle")) != nullptr; }));
    EXPECT_EQ(app.appState()->property("router").value<QObject*>()->property("location").toString(),
              QStringLiteral("/login"));
    EXPECT_EQ(app.shownText(QStringLiteral("messageBarText")), QStringLiteral("Session expired, please sign in again"));
    EXPECT_EQ(*QCoro::waitFor(secrets.read(QStringLiteral("token"))), std::nullopt);
    EXPECT_FALSE(preferencesText().contains(QStringLiteral("token_expires_at")));
}

TEST_F(AppEntryTest, ThePowerButtonWithoutSavedCredentialsOpensSignIn) {
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(app.show(QSize(480, 760)));
    ASSERT_TRUE(app.click(QStringLiteral("powerButton")));
    // waitUntil is needed because the sign-in screen appears only after the event loop runs.
    EXPECT_TRUE(waitUntil([&] { return app.findItem(QStringLiteral("signInButton")) != nullptr; }));
}

TEST_F(AppEntryTest, StartsWithoutPluginsAfterOneDebugLine) {
    halvane::ui::testing::DebugLineCapture debug;
    ASSERT_EQ(start(), 0);
    // Without plug-ins, the window manager fails exactly once and the start still succeeds.
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("Window manager initialization failed: ")).size(), 1);
    EXPECT_EQ(app.shownText(QStringLiteral("statusText")), QStringLiteral("Not Connected"));
}

// Hands the frame a main file that imports a module that is not installed.
class MissingModule : public QQmlAbstractUrlInterceptor {
public:
    explicit MissingModule(QUrl replacement) : replacement_(std::move(replacement)) {}

    // Only the Main.qml file URL is swapped, and every other URL loads unchanged.
    QUrl intercept(const QUrl& url, DataType type) override {
        return type == QmlFile && url.fileName() == QLatin1String("Main.qml") ? replacement_ : url;
    }

private:
    QUrl replacement_;
};

// The replaced main file imports a module that is not installed, so start must return 1, never
// call show() on the window plug-in, and leave the window hidden.
TEST_F(AppEntryTest, AStartThatFailsShowsNoWindow) {
    QFile broken(dataHome.filePath(QStringLiteral("Broken.qml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("import Halvane.NotInstalled\nItem {}\n");
    broken.close();
    MissingModule missing(QUrl::fromLocalFile(broken.fileName()));
    app.engine.addUrlInterceptor(&missing);
    addPlugins();

    EXPECT_EQ(start(), 1);
    halvane::ui::testing::settle();
    // The calls are printed on failure to show what did reach the plug-in.
    EXPECT_FALSE(windowPlugin.calls.contains(QStringLiteral("show()"))) << windowPlugin.calls.join(' ').toStdString();
    EXPECT_FALSE(app.window.isVisible());
    // The engine keeps a pointer to the interceptor but does not own it. Removing it here matters
    // because missing goes out of scope while the engine lives on in the fixture.
    app.engine.removeUrlInterceptor(&missing);
}

TEST_F(AppEntryTest, RefusesAHostOfAnotherContractVersion) {
    // A contract version one above the host's is refused before anything is placed in the window.
    EXPECT_EQ(start(halvane::ui_engine::kAbiVersion + 1), 1);
    EXPECT_TRUE(app.window.contentItem()->childItems().isEmpty());
}

}  // namespace
