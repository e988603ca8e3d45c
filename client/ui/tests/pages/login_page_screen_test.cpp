// The sign-in screen of the real app.so in a real window under Xvfb: pictures in both languages
// saved under the build's artefacts/ folder, and the controls pressed as a user presses them.
// Nothing here signs in for real: the build's web API address is not reachable from a test.

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include "event_loop.hpp"
#include "loaded_app.hpp"

namespace halvane::ui {
namespace {

using namespace std::chrono_literals;
using testing::LoadedApp;
using testing::runEventsFor;
using testing::waitUntil;

class LoginPageScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(app.load(), QString());
        // Each test its own preference folder: a language switched in one stays out of the next.
        static int serial = 0;
        app.engine.setProperty(ui_engine::kVersionProperty,
                               QVariantMap{{QStringLiteral("ProductName"), QStringLiteral("halvane")},
                                           {QStringLiteral("ProductVersion"), QStringLiteral("0.1.0")},
                                           {QStringLiteral("CompanyName"), QStringLiteral("HalvaneScreenTest%1").arg(++serial)}});
        ASSERT_EQ(app.start(), 0);
        ASSERT_TRUE(app.show(QSize(482, 763)));
        waitForMainScreen();
        app.go(QStringLiteral("/login"));
        ASSERT_TRUE(waitUntil([&] { return app.findItem(QStringLiteral("signInButton")) != nullptr; }, 5s));
    }

    void TearDown() override {
        if (router()->property("location").toString() == QLatin1String("/")) {
            waitForMainScreen();
        }
    }

    // The app opens on the main screen: a test goes on once it is shown, and a test that goes back
    // to it ends only once it is (a start-up read still waiting when the app goes ends with the
    // settings).
    void waitForMainScreen() {
        EXPECT_TRUE(waitUntil([&] { return app.findItem(QStringLiteral("statusText")) != nullptr; }, 5s));
    }

    void saveScreenshot(const QString& name) {
        const std::expected<QImage, QString> image = app.picture();
        ASSERT_TRUE(image.has_value()) << image.error().toStdString();
        ASSERT_FALSE(image->isNull());
        QDir().mkpath(QStringLiteral(HALVANE_ARTEFACTS_DIR));
        ASSERT_TRUE(image->save(QStringLiteral(HALVANE_ARTEFACTS_DIR "/") + name));
    }

    QString bar() const { return app.findItem(QStringLiteral("messageBar")) ? app.shownText(QStringLiteral("messageBarText")) : QString(); }
    QObject* router() const { return app.appState()->property("router").value<QObject*>(); }

    LoadedApp app{QStringLiteral(HALVANE_APP_SO)};
};

TEST_F(LoginPageScreenTest, ShowsEveryElementInBothLanguages) {
    EXPECT_EQ(app.shownText(QStringLiteral("loginTitle")), QStringLiteral("Sign in to your account"));
    EXPECT_EQ(app.shownText(QStringLiteral("tagline")), QStringLiteral("Smart secure connection · Fast network experience"));
    EXPECT_EQ(app.shownText(QStringLiteral("signInButton")), QStringLiteral("Sign In"));
    EXPECT_EQ(app.shownText(QStringLiteral("registerLink")), QStringLiteral("Register"));
    EXPECT_EQ(app.shownText(QStringLiteral("helpLink")), QStringLiteral("Help"));
    EXPECT_EQ(app.findItem(QStringLiteral("brandName"))->property("text").toString(), QStringLiteral("Halvane"));
    EXPECT_EQ(app.findItem(QStringLiteral("brandLogo"))->property("status").toInt(), 1) << "the logo did not load";
    saveScreenshot(QStringLiteral("login_screen_en.png"));

    QMetaObject::invokeMethod(app.appState(), "switchLocale", Q_ARG(QString, QStringLiteral("zh_CN")));
    testing::settle();
    EXPECT_EQ(app.shownText(QStringLiteral("loginTitle")), QStringLiteral("登录您的账户"));
    EXPECT_EQ(app.shownText(QStringLiteral("signInButton")), QStringLiteral("登录账户"));
    saveScreenshot(QStringLiteral("login_screen_zh.png"));
}

TEST_F(LoginPageScreenTest, EnterInTheFieldsDoesNotSignIn) {
    // Only the password is filled in: a sign-in would show "Please enter email" at once.
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), QStringLiteral("secret")));
    app.press(Qt::Key_Return);
    app.press(Qt::Key_Enter);
    ASSERT_TRUE(app.type(QStringLiteral("usernameField"), QString()));
    app.press(Qt::Key_Return);
    // The keyboard action of the user-name field moves on to the password field.
    EXPECT_TRUE(app.findItem(QStringLiteral("passwordField"))->hasActiveFocus());
    app.press(Qt::Key_Return);
    runEventsFor(200ms);  // a fixed time, since it shows that no sign-in starts
    EXPECT_EQ(bar(), QString());

    // The button does.
    ASSERT_TRUE(app.click(QStringLiteral("signInButton")));
    EXPECT_TRUE(waitUntil([&] { return bar() == QLatin1String("Please enter email"); }, 2s)) << bar().toStdString();
}

TEST_F(LoginPageScreenTest, ThePasswordShowsAsBulletsUntilTheEyeIsPressed) {
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), QStringLiteral("abc")));
    QQuickItem* field = app.findItem(QStringLiteral("passwordField"));
    EXPECT_EQ(field->property("displayText").toString(), QStringLiteral("•••"));
    ASSERT_TRUE(app.click(QStringLiteral("passwordVisibilityButton")));
    EXPECT_EQ(field->property("displayText").toString(), QStringLiteral("abc"));
    ASSERT_TRUE(app.click(QStringLiteral("passwordVisibilityButton")));
    EXPECT_EQ(field->property("displayText").toString(), QStringLiteral("•••"));
}

TEST_F(LoginPageScreenTest, TheBackRowLeadsToTheMainScreen) {
    QQuickItem* row = app.findItem(QStringLiteral("backRow"));
    ASSERT_TRUE(row);
    // Its far end, past the word, counts too.
    const QPointF end = row->mapToScene(QPointF(row->width() - 4, row->height() / 2));
    QTest::mouseClick(&app.window, Qt::LeftButton, Qt::NoModifier, end.toPoint());
    testing::settle();
    EXPECT_EQ(router()->property("location").toString(), QStringLiteral("/"));
}

}  // namespace
}  // namespace halvane::ui
