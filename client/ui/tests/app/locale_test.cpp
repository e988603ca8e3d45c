/*
 * Checks how TessmoorAppState picks, restores and saves its locale through the settings of a
 * TestContext, and checks its fixed title, theme and locale list. Each case builds a fresh
 * TestContext and QQmlEngine. The constructor starts a restore on its own, so tests either await
 * _restoreLocale directly or run events through settle before reading the locale. Switching is
 * immediate, while saving the language code is asynchronous and needs events to run.
 */
#include <gtest/gtest.h>

#include <QQmlEngine>

#include "app.hpp"
#include "test_context.hpp"

namespace halvane::ui {
namespace {

// Lets the frame's restore (started in its constructor) finish.
void settle() {
    // Runs a fixed five rounds, with no condition to wait on.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Only the exact codes zh and en are recognized. Other codes, a full locale name such as zh_CN, an
// empty string and no saved value all fall back to en_US, and the connect string follows the
// chosen locale.
TEST(RestoreLocale, SavedLanguageDecidesTheLocale) {
    struct Case {
        std::optional<QString> saved;
        QString locale;
    };
    for (const Case& c : {
             Case{QStringLiteral("zh"), QStringLiteral("zh_CN")},
             Case{QStringLiteral("en"), QStringLiteral("en_US")},
             Case{QStringLiteral("fr"), QStringLiteral("en_US")},
             Case{QStringLiteral("zh_CN"), QStringLiteral("en_US")},
             Case{QString(""), QStringLiteral("en_US")},
             Case{std::nullopt, QStringLiteral("en_US")},
         }) {
        testing::TestContext test;
        if (c.saved) {
            // Stored before the state object exists, so its restore can read it.
            ASSERT_TRUE(QCoro::waitFor(test.settings().setString(QStringLiteral("app_locale"), *c.saved)));
        }
        QQmlEngine engine;
        TessmoorAppState app(engine, test.settings());
        QCoro::waitFor(app._restoreLocale());
        EXPECT_EQ(app.localeName(), c.locale) << c.saved.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(app.strings().value(QStringLiteral("connect")).toString(),
                  c.locale == QStringLiteral("zh_CN") ? QStringLiteral("连接") : QStringLiteral("Connect"));
    }
}

TEST(RestoreLocale, AnUnreadableSettingLeavesEnglish) {
    testing::TestContext test;
    // An integer where a language code is expected cannot be read as text, so the state stays
    // English.
    ASSERT_TRUE(QCoro::waitFor(test.settings().setInt(QStringLiteral("app_locale"), 5)));
    QQmlEngine engine;
    TessmoorAppState app(engine, test.settings());
    settle();
    EXPECT_EQ(app.localeName(), QStringLiteral("en_US"));
}

TEST(SetLocale, SwitchesAtOnceAndSavesTheLanguageCode) {
    testing::TestContext test;
    QQmlEngine engine;
    TessmoorAppState app(engine, test.settings());
    settle();
    // A child of the frame, so setLocale can reach the frame from it. The loose object in the next
    // test has no such parent.
    QObject screen(&app);
    int changes = 0;
    QObject::connect(&app, &TessmoorAppState::localeChanged, [&] { ++changes; });

    // The change signal fires once and the texts switch at once. The code is saved only after
    // events run, and only the language part, zh.
    TessmoorAppState::setLocale(&screen, QLocale(QStringLiteral("zh_CN")));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(app.localizations().notConnected(), QStringLiteral("未连接"));
    settle();
    EXPECT_EQ(*QCoro::waitFor(test.settings().getString(QStringLiteral("app_locale"))), QStringLiteral("zh"));

    // switchLocale takes a locale name and saves en the same way.
    app.switchLocale(QStringLiteral("en_US"));
    EXPECT_EQ(app.localizations().notConnected(), QStringLiteral("Not Connected"));
    settle();
    EXPECT_EQ(*QCoro::waitFor(test.settings().getString(QStringLiteral("app_locale"))), QStringLiteral("en"));
}

TEST(SetLocale, OutsideAFrameNothingHappens) {
    testing::TestContext test;
    QObject loose;
    // With no frame to reach, nothing changes and no code is saved.
    TessmoorAppState::setLocale(&loose, QLocale(QStringLiteral("zh_CN")));
    settle();
    EXPECT_EQ(*QCoro::waitFor(test.settings().getString(QStringLiteral("app_locale"))), std::nullopt);
}

TEST(TessmoorAppState, ThemeTitleAndLocales) {
    testing::TestContext test;
    QQmlEngine engine;
    TessmoorAppState app(engine, test.settings());
    EXPECT_EQ(app.title(), QStringLiteral("Halvane"));
    EXPECT_EQ(app.seedColor().rgba(), 0xFF4F46E5u);
    EXPECT_EQ(app.themeAnimationDuration(), 200);
    EXPECT_EQ(app.supportedLocales(), (QStringList{QStringLiteral("en_US"), QStringLiteral("zh_CN")}));
    // The router starts at the root location.
    EXPECT_EQ(app.router()->location(), QStringLiteral("/"));
}

}  // namespace
}  // namespace halvane::ui
