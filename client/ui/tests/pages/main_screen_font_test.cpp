// The product name on the main screen of a fresh run of the real app.so, before any other screen
// was shown: drawn in the display font that app.so embeds. A program of its own, because a font
// once registered stays for the life of the process; the picture is saved under artefacts/.

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QQuickItem>
#include <QTemporaryDir>

#include "event_loop.hpp"
#include "loaded_app.hpp"
#include "qt_printing.hpp"

namespace halvane::ui {
namespace {

using namespace std::chrono_literals;
using testing::LoadedApp;
using testing::waitUntil;

// The family name inside the pinned font file that scripts/setup installs.
const QString kBundledFamily = QStringLiteral("Orbitron");

TEST(MainScreenFontTest, AFirstStartDrawsTheTitleInTheBundledFont) {
    if (!HALVANE_BRAND_FONT_EMBEDDED) {
        GTEST_SKIP() << "this build embeds no display font (scripts/setup installs it)";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());

    LoadedApp app{QStringLiteral(HALVANE_APP_SO)};
    ASSERT_EQ(app.load(), QString());
    app.engine.setProperty(ui_engine::kVersionProperty,
                           QVariantMap{{QStringLiteral("ProductName"), QStringLiteral("halvane")},
                                       {QStringLiteral("ProductVersion"), QStringLiteral("0.1.0")},
                                       {QStringLiteral("CompanyName"), QStringLiteral("HalvaneFontTest")}});
    ASSERT_EQ(app.start(), 0);
    ASSERT_TRUE(app.show(QSize(482, 763)));
    ASSERT_TRUE(waitUntil([&] { return app.findItem(QStringLiteral("statusText")) != nullptr; }, 5s));

    QQuickItem* title = app.findItem(QStringLiteral("appTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(app.appState()->property("brandFontFamily").toString(), kBundledFamily);
    EXPECT_EQ(QFontInfo(title->property("font").value<QFont>()).family(), kBundledFamily);

    const std::expected<QImage, QString> picture = app.picture();
    ASSERT_TRUE(picture.has_value()) << picture.error().toStdString();
    ASSERT_FALSE(picture->isNull());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(HALVANE_ARTEFACTS_DIR)));
    EXPECT_TRUE(picture->save(QStringLiteral(HALVANE_ARTEFACTS_DIR "/main_screen_first_start.png")));
}

}  // namespace
}  // namespace halvane::ui
