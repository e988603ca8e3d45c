// The settings screen as the user sees it, on an X server (Xvfb): the real screens from app.so on
// this test's context and the fake web API, clicked through every tab in both languages. A picture
// of each tab in each language, and of the sign-out question, is saved under artefacts/.

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTest>

#include "event_loop.hpp"
#include "desktop_in_context.hpp"
#include "fake_web_api.hpp"
#include "held_credential_store.hpp"
#include "loaded_app.hpp"
#include "qt_printing.hpp"
#include "router/app_router.hpp"
#include "shown_frame.hpp"
#include "test_context.hpp"

namespace halvane::ui {
namespace {

using testing::waitUntil;
using namespace std::chrono_literals;

// Loads the real screens from the built app library into a ShownFrame over the test's context and
// clicks them by object name, checking shown texts, which tab card exists, the router's depth and
// the fake web API's requests. kTabs lists the tabs in the order of their settingsTab0 to
// settingsTab3 buttons and names the pictures saved for each. Each test has its own fake web API,
// context and recording desktop. Values a test relies on are saved before shown.start(), since the
// screens read them as they open.
const QStringList kTabs{QStringLiteral("account"), QStringLiteral("general"), QStringLiteral("advanced"),
                        QStringLiteral("about")};

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(web.started());
        // Start-at-logon writes inside the test folder; the General tab test checks the entry
        // there.
        test.context().launchAtStartup.emplace(QStringLiteral("halvane"), QStringLiteral("/opt/halvane/halvane"),
                                               test.folder() + QStringLiteral("/autostart"));
        // Pictures are saved here, so the folder must exist before any test takes one.
        ASSERT_TRUE(QDir().mkpath(artefacts()));
    }

    static QString artefacts() { return QStringLiteral(HALVANE_ARTEFACTS_DIR); }

    // A signed-in user with a picture of their own (a file, so that nothing is fetched).
    void saveSignedInUser() {
        // An 80 by 80 picture drawn in memory with two ellipses on a filled background, so the
        // avatar is visibly there in the pictures.
        QImage avatar(80, 80, QImage::Format_ARGB32);
        avatar.fill(QColor(0x4F, 0x46, 0xE5));
        QPainter painter(&avatar);
        painter.setBrush(QColor(0xFD, 0xE6, 0x8A));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(24, 12, 32, 32));
        painter.drawEllipse(QRect(10, 50, 60, 50));
        painter.end();
        const QString avatarFile = test.folder() + QStringLiteral("/avatar.png");
        // Saved to a file and given as a file URL, so showing it fetches nothing from the web API.
        ASSERT_TRUE(avatar.save(avatarFile));
        // The end time includes a clock time, and the screen is expected to show the whole saved
        // string.
        const std::vector<std::pair<const char*, QString>> values{
            {"token", QStringLiteral("tok-1")},
            {"user_nickname", QStringLiteral("Tester")},
            {"user_avatar", QUrl::fromLocalFile(avatarFile).toString()},
            {"subscription_end_time", QStringLiteral("2031-01-31 23:59:59")},
            {"invite_code", QStringLiteral("INV123")},
        };
        for (const auto& [key, value] : values) {
            ASSERT_TRUE(QCoro::waitFor(test.settings().setString(QString::fromLatin1(key), value)));
        }
    }

    void savePicture(const QString& name) {
        // The main screen's bars are not what the picture is about.
        shown.frame().messenger().hideCurrentBar();
        // The picture either comes back as an image or carries the reason it could not be taken.
        const std::expected<QImage, QString> picture = shown.picture();
        ASSERT_TRUE(picture.has_value()) << picture.error().toStdString();
        ASSERT_FALSE(picture->isNull());
        EXPECT_TRUE(picture->save(artefacts() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Declared first, since the context below is built from its base URL.
    testing::FakeWebApi web;
    testing::TestContext test{web.baseUrl()};
    // Installed before shown is built, so the screens use the recording desktop.
    testing::RecordingDesktop& desktop = testing::installDesktop(test);
    testing::ShownFrame shown{QStringLiteral(HALVANE_APP_SO), test};
};

TEST_F(SettingsScreenTest, EveryTabInBothLanguages) {
    // Saved before start(), so the main screen and settings page open signed in.
    saveSignedInUser();
    ASSERT_EQ(shown.start(), QString());
    ASSERT_TRUE(shown.click(QStringLiteral("settingsButton")));
    // The page appears after the click returns, so its title is waited for.
    ASSERT_TRUE(waitUntil([&] { return shown.shownText(QStringLiteral("settingsTitle")) == QLatin1String("Preferences"); }));
    ASSERT_TRUE(waitUntil([&] { return shown.shownText(QStringLiteral("accountName")) == QLatin1String("Tester"); }));
    // The line shows the saved end exactly, clock time included.
    EXPECT_EQ(shown.shownText(QStringLiteral("subscriptionLine")), QStringLiteral("Subscribed until 2031-01-31 23:59:59"));
    EXPECT_EQ(shown.shownText(QStringLiteral("signButton")), QStringLiteral("Sign Out"));

    const QStringList cards{QStringLiteral("accountCard"), QStringLiteral("generalCard"), QStringLiteral("advancedCard"),
                            QStringLiteral("aboutCard")};
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        SCOPED_TRACE(language.toStdString());
        if (language == QLatin1String("zh")) {
            // The Chinese row on the General tab switches the whole screen at once.
            ASSERT_TRUE(shown.click(QStringLiteral("settingsTab1")));
            ASSERT_TRUE(shown.click(QStringLiteral("chineseRowBox")));
            EXPECT_EQ(shown.shownText(QStringLiteral("settingsTitle")), QStringLiteral("偏好设置"));
            EXPECT_EQ(shown.frame().localeName(), QStringLiteral("zh_CN"));
        }
        // For each tab, only its own card exists and the other three are absent. The picture is
        // named from the tab and language, for example settings_general_zh.
        for (int tab = 0; tab < kTabs.size(); ++tab) {
            ASSERT_TRUE(shown.click(QStringLiteral("settingsTab%1").arg(tab)));
            for (int other = 0; other < cards.size(); ++other) {
                EXPECT_EQ(shown.findItem(cards[other]) != nullptr, other == tab) << cards[other].toStdString();
            }
            savePicture(QStringLiteral("settings_%1_%2").arg(kTabs[tab], language));
        }
    }
    // The line keeps the language of the opening.
    ASSERT_TRUE(shown.click(QStringLiteral("settingsTab0")));
    EXPECT_EQ(shown.shownText(QStringLiteral("subscriptionLine")), QStringLiteral("Subscribed until 2031-01-31 23:59:59"));
    EXPECT_EQ(shown.shownText(QStringLiteral("signButton")), QStringLiteral("退出登录"));
}

TEST_F(SettingsScreenTest, TheRowsAnswerTheirClicks) {
    // No one is signed in here; the invite code is absent.
    ASSERT_EQ(shown.start(), QString());
    ASSERT_TRUE(shown.click(QStringLiteral("settingsButton")));
    ASSERT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("accountCard")) != nullptr; }));

    // Account: the invitation and the FAQ through the desktop seam.
    ASSERT_TRUE(shown.click(QStringLiteral("promoButton")));
    // With no invite code saved, the copied link ends at the parameter's name.
    EXPECT_TRUE(waitUntil([&] { return desktop.clipboard.endsWith(QStringLiteral("invite_code=")); }));
    ASSERT_TRUE(shown.click(QStringLiteral("faqRow")));
    // Exactly one URL was launched, the FAQ page.
    EXPECT_TRUE(waitUntil([&] { return testing::launchedUrls(desktop) == QStringList{web.baseUrl() + QStringLiteral("/faq.html")}; }));

    // General: a ticked language row stays ticked; the option marks follow; start at logon.
    ASSERT_TRUE(shown.click(QStringLiteral("settingsTab1")));
    // Clicking the already ticked English row leaves it ticked and the language unchanged.
    ASSERT_TRUE(shown.click(QStringLiteral("englishRowBox")));
    EXPECT_TRUE(shown.findItem(QStringLiteral("englishRowBox"))->property("checked").toBool());
    EXPECT_EQ(shown.frame().localeName(), QStringLiteral("en_US"));
    ASSERT_TRUE(shown.click(QStringLiteral("networkLockRowBox")));
    EXPECT_FALSE(shown.findItem(QStringLiteral("networkLockRowBox"))->property("checked").toBool());
    // Ticking writes the autostart entry into the test folder.
    ASSERT_TRUE(shown.click(QStringLiteral("launchOnStartupRowBox")));
    EXPECT_TRUE(shown.findItem(QStringLiteral("launchOnStartupRowBox"))->property("checked").toBool());
    EXPECT_TRUE(QFile::exists(test.folder() + QStringLiteral("/autostart/halvane.desktop")));

    // Advanced: the DNS row does not react.
    ASSERT_TRUE(shown.click(QStringLiteral("settingsTab2")));
    // The DNS row stays ticked after a click, since its mark cannot be written.
    ASSERT_TRUE(shown.click(QStringLiteral("dnsRowBox")));
    EXPECT_TRUE(shown.findItem(QStringLiteral("dnsRowBox"))->property("checked").toBool());
    ASSERT_TRUE(shown.click(QStringLiteral("shareDiagnosticsRowBox")));
    EXPECT_FALSE(shown.findItem(QStringLiteral("shareDiagnosticsRowBox"))->property("checked").toBool());

    // About: the version, and each article by its id; back from one shows the tab as it was.
    ASSERT_TRUE(shown.click(QStringLiteral("settingsTab3")));
    EXPECT_EQ(shown.findItem(QStringLiteral("versionRow"))->property("value").toString(), QStringLiteral("0.1.0"));
    const std::vector<std::pair<QString, QString>> articles{{QStringLiteral("privacyPolicyRow"), QStringLiteral("id=11")},
                                                            {QStringLiteral("serviceAgreementRow"), QStringLiteral("id=10")},
                                                            {QStringLiteral("openSourceRow"), QStringLiteral("id=12")}};
    for (const auto& [row, query] : articles) {
        SCOPED_TRACE(row.toStdString());
        // Cleared so the article's read is the only request counted.
        web.reset();
        ASSERT_TRUE(shown.click(row));
        ASSERT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("privacyBody")) != nullptr; }));
        ASSERT_EQ(web.requests().size(), 1);
        EXPECT_EQ(web.requests().first().path, QStringLiteral("/api/portal/Pages/read?") + query);
        // Back from the article shows the About tab again, not the first tab.
        ASSERT_TRUE(shown.click(QStringLiteral("privacyBack")));
        ASSERT_TRUE(shown.waitUntilPagesSettle());
        EXPECT_NE(shown.findItem(QStringLiteral("aboutCard")), nullptr);
    }
    ASSERT_TRUE(shown.click(QStringLiteral("settingsBack")));
    EXPECT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("settingsTitle")) == nullptr; }));
    // Leaving the settings page returns the router to the main screen alone.
    EXPECT_EQ(shown.frame().router()->depth(), 1);
}

TEST_F(SettingsScreenTest, SignOutThroughTheDialog) {
    saveSignedInUser();
    ASSERT_EQ(shown.start(), QString());
    ASSERT_TRUE(shown.click(QStringLiteral("settingsButton")));
    ASSERT_TRUE(waitUntil([&] { return shown.shownText(QStringLiteral("signButton")) == QLatin1String("Sign Out"); }));
    ASSERT_TRUE(shown.click(QStringLiteral("signButton")));
    // The second dialog button appearing shows the question is up.
    ASSERT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("appDialogButton1")) != nullptr; }));
    EXPECT_EQ(shown.shownText(QStringLiteral("appDialogText")), QStringLiteral("Are you sure you want to sign out?"));
    savePicture(QStringLiteral("settings_sign_out_dialog_en"));

    // Escape closes it without an answer; the second time "Sign Out" signs out and leaves.
    QTest::keyClick(&shown.window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("appDialogButton1")) == nullptr; }));
    EXPECT_FALSE(shown.frame().dialogs().shown());
    EXPECT_EQ(shown.frame().router()->depth(), 2);
    ASSERT_TRUE(shown.click(QStringLiteral("signButton")));
    ASSERT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("appDialogButton1")) != nullptr; }));
    // The second button is Sign Out; it signs out and leaves the settings page.
    ASSERT_TRUE(shown.click(QStringLiteral("appDialogButton1")));
    EXPECT_TRUE(waitUntil([&] { return shown.frame().router()->depth() == 1; }));
    // The token is removed from the store, not just hidden.
    EXPECT_EQ(QCoro::waitFor(test.settings().getString(QStringLiteral("token"))).value(), std::nullopt);
}

TEST(SettingsScreenSignOut, FinishingUnderAnArticleLeavesTheArticleAndBackLeadsToTheMainScreen) {
    testing::FakeWebApi web;
    ASSERT_TRUE(web.started());
    // The context takes ownership of the store, so a reference is kept to hold and release it.
    auto store = std::make_unique<testing::HeldCredentialStore>();
    testing::HeldCredentialStore& credentials = *store;
    testing::TestContext test{web.baseUrl(), std::move(store)};
    testing::installDesktop(test);
    ASSERT_TRUE(QCoro::waitFor(test.settings().setString(QStringLiteral("token"), QStringLiteral("tok-1"))));
    testing::ShownFrame shown{QStringLiteral(HALVANE_APP_SO), test};
    ASSERT_EQ(shown.start(), QString());
    AppRouter& router = *shown.frame().router();
    ASSERT_TRUE(shown.click(QStringLiteral("settingsButton")));
    ASSERT_TRUE(waitUntil([&] { return shown.shownText(QStringLiteral("signButton")) == QLatin1String("Sign Out"); }));

    // The credential store asks to be unlocked while the user opens an article.
    credentials.hold();
    ASSERT_TRUE(shown.click(QStringLiteral("signButton")));
    ASSERT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("appDialogButton1")) != nullptr; }));
    ASSERT_TRUE(shown.click(QStringLiteral("appDialogButton1")));
    // One waiting operation: the sign-out's removal is pending.
    ASSERT_TRUE(waitUntil([&] { return credentials.waiting() == 1; }));
    ASSERT_TRUE(shown.click(QStringLiteral("settingsTab3")));
    ASSERT_TRUE(shown.click(QStringLiteral("privacyPolicyRow")));
    // The article is pushed over the settings page while the sign-out is still unfinished.
    ASSERT_EQ(router.depth(), 3);
    // The article's request waits for the same store.
    credentials.release();
    ASSERT_TRUE(waitUntil([&] { return !credentials.entries.contains(QStringLiteral("token")); }));
    // The article loads only after release, since its request waited on the same store.
    ASSERT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("privacyBody")) != nullptr; }));
    // The finished sign-out does not pop the article that lies above the settings page.
    EXPECT_EQ(router.depth(), 3);
    ASSERT_TRUE(shown.click(QStringLiteral("privacyBack")));
    ASSERT_TRUE(shown.waitUntilPagesSettle());
    // Back from the article goes past the settings page straight to the main screen.
    EXPECT_EQ(router.depth(), 1);
    // The view's own stack agrees with the router, so no page is left beneath the main screen.
    EXPECT_EQ(shown.findItem(QStringLiteral("pages"))->property("depth").toInt(), 1);
    EXPECT_TRUE(waitUntil([&] { return shown.findItem(QStringLiteral("settingsTitle")) == nullptr; }));
    EXPECT_EQ(QCoro::waitFor(test.settings().getString(QStringLiteral("token"))).value(), std::nullopt);
}

}  // namespace
}  // namespace halvane::ui
