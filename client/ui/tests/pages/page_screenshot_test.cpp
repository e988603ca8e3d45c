// The node selection screen and the article page as a user sees them, drawn on an X server (the
// test runs under xvfb-run): the screens of app.so in a window of the product's size, with the
// state types of this build and the independent fake of the web API behind them. The pictures are
// saved under artefacts/ in both languages; the flags of each kind are checked in the pixels.

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <algorithm>

#include "app.hpp"
#include "canned_http_server.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "local_bait.hpp"
#include "pages/nuv_node_selection_page_state.hpp"
#include "pages/privacy_page_state.hpp"
#include "pages/state_types.hpp"
#include "settled_picture.hpp"
#include "test_context.hpp"
#include "window_driver.hpp"

namespace halvane::ui {
namespace {

using namespace std::chrono_literals;

const QSize kWindowSize(482, 763);
const QColor kNetworkFlagColour(0xDC, 0x26, 0x26);
const QColor kAssetFlagTop(0x1D, 0x4E, 0xD8);  // tests/pages/data/asset_flag.png, compiled in
constexpr int kImageReady = 1;                   // Image.Ready in QML

// The frame of app.so on this build's state types: the screens come from app.so's resources.
class ScreenWindow {
public:
    explicit ScreenWindow(const QString& webBaseUrl) : test_(webBaseUrl, nullptr, 3s) {
        if (QQuickStyle::name() != QLatin1String("Material")) {
            QQuickStyle::setStyle(QStringLiteral("Material"));
        }
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerStateTypes();
        frame_ = new TessmoorAppState(engine_, test_.settings(), &engine_);
        engine_.rootContext()->setContextProperty(QString::fromLatin1(TessmoorAppState::kContextPropertyName), frame_);
        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Halvane/Ui/qml/Main.qml")));
        root_ = qobject_cast<QQuickItem*>(component.create());
        if (!root_) {
            error_ = component.errorString();
            return;
        }
        root_->setParentItem(window_.contentItem());
        window_.resize(kWindowSize);
        window_.show();
    }
    ~ScreenWindow() { delete root_; }

    QString error() const { return error_; }
    TessmoorAppState& frame() { return *frame_; }
    QQuickItem* find(const QString& objectName) { return testing::findVisible(window_.contentItem(), objectName); }

    // Waits until what the window shows has come to rest, then saves its picture.
    std::expected<QImage, QString> picture(const QString& fileName) {
        std::expected<QImage, QString> image = testing::settledPicture(window_);
        if (image) {
            const QString folder = QStringLiteral(HALVANE_ARTEFACTS_DIR);
            QDir().mkpath(folder);
            image->save(folder + QLatin1Char('/') + fileName);
        }
        return image;
    }

    QColor colourAtCentre(const QImage& image, QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return image.pixelColor((centre * window_.devicePixelRatio()).toPoint());
    }

private:
    QQuickWindow window_;  // outlives the engine and everything built on it
    testing::TestContext test_;
    QQmlEngine engine_;
    TessmoorAppState* frame_ = nullptr;
    QQuickItem* root_ = nullptr;
    QString error_;
};

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

class PageScreenshotTest : public ::testing::TestWithParam<const char*> {
protected:
    // One window for the whole suite, as the product has: each case starts from a plain page at
    // "/login" in its language.
    static void SetUpTestSuite() {
        app = new QLibrary(QStringLiteral(HALVANE_APP_SO));
        ASSERT_TRUE(app->load()) << app->errorString().toStdString();
        fake = new testing::FakeWebApi();
        screenWindow = new ScreenWindow(fake->baseUrl());
    }
    static void TearDownTestSuite() {
        delete screenWindow;
        delete fake;
        // app.so stays loaded: its resources may still be referenced by Qt's caches until exit.
    }

    void SetUp() override {
        ASSERT_TRUE(fake->started());
        ASSERT_TRUE(screenWindow->error().isEmpty()) << screenWindow->error().toStdString();
        fake->reset();
        screenWindow->frame().router()->go(QStringLiteral("/login"));
        screenWindow->frame().switchLocale(language());
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    static QLibrary* app;
    static testing::FakeWebApi* fake;
    static ScreenWindow* screenWindow;
    ScreenWindow& screen = *screenWindow;
};

QLibrary* PageScreenshotTest::app = nullptr;
testing::FakeWebApi* PageScreenshotTest::fake = nullptr;
ScreenWindow* PageScreenshotTest::screenWindow = nullptr;

TEST_P(PageScreenshotTest, NodeSelectionWithAFlagOfEachKind) {
    // A path of each case's own: a loopback port may come round again, and the image cache must not
    // answer for the server.
    const QString imagePath = QStringLiteral("/flags/red_%1.png").arg(language());
    testing::CannedHttpServer images;
    images.answerOk(imagePath.toUtf8(), "image/png", testing::plainPng(kNetworkFlagColour));
    // The flag arrives late, as it may on a busy machine: the picture waits for it.
    images.setAnswerDelay(1s);

    // The default gateway (in the list: merged, with a network image), a node with a bundled image,
    // one with an emoji and one without a flag; "Oslo" is the one selected.
    auto flagged = [](QString id, QString title, QString subtitle, QString flag) {
        return NuvNode{.id = id, .title = title, .subtitle = subtitle, .detail = {}, .flag = flag,
                       .gatewayLabel = title, .hub = subtitle, .domain = {}, .recommended = true};
    };
    const QList<NuvNode> recommended{
        flagged("11", "Tokyo", "Japan", images.baseUrl() + imagePath),
        flagged("21", "Bundled flag", "Asset", "assets/flags/test_flag.png"),
        flagged("22", "Seoul", "Korea", "🇰🇷"),
        flagged("23", "Oslo", "Norway", ""),
    };
    QCoro::Task<std::optional<NuvNode>> chosen =
        showNodeSelectionPage(*screen.frame().router(), recommended, {}, recommended[3]);
    ASSERT_TRUE(testing::waitUntil([&] { return screen.find(QStringLiteral("flag_Japan")) != nullptr; }));
    ASSERT_TRUE(testing::waitUntil([&] { return images.requests().size() == 1; }));

    // The tabs speak the language of the moment; the badge stays English.
    const QString recommendedTab = screen.frame().localizations().nodeSelectionTabRecommended();
    ASSERT_NE(screen.find(QStringLiteral("nodeTab_") + recommendedTab), nullptr) << recommendedTab.toStdString();

    // The picture waits for every image, yet the flag checked below must be among them: a list that
    // has not built its row yet has no image to wait for.
    ASSERT_TRUE(testing::waitUntil([&] {
        const QQuickItem* flag = screen.find(QStringLiteral("flag_Japan"));
        const QList<QQuickItem*> parts = flag ? flag->childItems() : QList<QQuickItem*>();
        return std::ranges::any_of(parts, [](const QQuickItem* part) {
            return part->inherits("QQuickImage") && part->property("status").toInt() == kImageReady;
        });
    }));
    const std::expected<QImage, QString> shown = screen.picture(QStringLiteral("node_selection_%1.png").arg(language()));
    ASSERT_TRUE(shown.has_value()) << shown.error().toStdString();
    const QImage& picture = *shown;
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(near(screen.colourAtCentre(picture, screen.find(QStringLiteral("flag_Japan"))), kNetworkFlagColour));
    QQuickItem* asset = screen.find(QStringLiteral("flag_Bundled flag"));
    ASSERT_NE(asset, nullptr);
    const QPointF assetTop = asset->mapToScene(QPointF(asset->width() / 2, asset->height() / 4));
    EXPECT_TRUE(near(picture.pixelColor(assetTop.toPoint()), kAssetFlagTop));
    // The emoji comes out in colour; the square without a flag stays its plain grey.
    QQuickItem* emoji = screen.find(QStringLiteral("flag_Seoul"));
    ASSERT_NE(emoji, nullptr);
    const QRectF emojiRect = emoji->mapRectToScene(QRectF(0, 0, emoji->width(), emoji->height()));
    const QImage emojiPixels = picture.copy(emojiRect.toRect());
    bool coloured = false;
    for (int y = 0; y < emojiPixels.height() && !coloured; ++y) {
        for (int x = 0; x < emojiPixels.width() && !coloured; ++x) {
            coloured = emojiPixels.pixelColor(x, y).hsvSaturation() > 120;
        }
    }
    EXPECT_TRUE(coloured) << "the emoji flag has no colour";
    EXPECT_EQ(screen.colourAtCentre(picture, screen.find(QStringLiteral("flag_Oslo"))), QColor(0xF1, 0xF2, 0xF4));
    // The network flag was fetched once, not again when the layout settled.
    EXPECT_EQ(images.requests().size(), 1);

    // Leaving through the back row hands nothing back.
    QQuickItem* back = screen.find(QStringLiteral("nodeSelectionBack"));
    ASSERT_NE(back, nullptr);
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_FALSE(QCoro::waitFor(chosen).has_value());
}

TEST_P(PageScreenshotTest, Article) {
    showPrivacyPage(*screen.frame().router(), QStringLiteral("11"));
    ASSERT_TRUE(testing::waitUntil([&] { return screen.find(QStringLiteral("privacyBody")) != nullptr; }));
    EXPECT_EQ(screen.find(QStringLiteral("privacyTitle"))->property("text").toString(), QStringLiteral("Privacy Policy"));
    const std::expected<QImage, QString> loaded = screen.picture(QStringLiteral("privacy_page_%1.png").arg(language()));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().toStdString();
    EXPECT_FALSE(loaded->isNull());

    // A failed load: the fallback title and the failure's text.
    fake->setFailure(QStringLiteral("status502"));
    showPrivacyPage(*screen.frame().router(), QStringLiteral("10"));
    ASSERT_TRUE(testing::waitUntil([&] { return screen.find(QStringLiteral("privacyError")) != nullptr; }));
    EXPECT_EQ(screen.find(QStringLiteral("privacyError"))->property("text").toString(),
              QStringLiteral("Error:\nHttpException: HTTP 502: Bad Gateway (status: 502)"));
    const std::expected<QImage, QString> failed = screen.picture(QStringLiteral("privacy_page_failed_%1.png").arg(language()));
    ASSERT_TRUE(failed.has_value()) << failed.error().toStdString();
    EXPECT_FALSE(failed->isNull());
}

TEST_P(PageScreenshotTest, ArticleBodiesShowTheirTextAndLoadNothing) {
    testing::LocalBait bait(std::chrono::seconds(10));
    testing::CannedHttpServer images;
    images.answerOk("/picture.png", "image/png", testing::plainPng(kNetworkFlagColour));
    const QString rows[] = {
        QStringLiteral(R"(<img src="%1/picture.png">)").arg(images.baseUrl()),
        QStringLiteral(R"(<img src="file:///dev/zero">)"),
        QStringLiteral(R"(<img src="%1">)").arg(bait.pipeUrl()),
        QStringLiteral(R"(<link rel="stylesheet" href="%1"><table background="%1"><tr><td>x</td></tr></table>)")
            .arg(bait.fileUrl()),
        QStringLiteral(R"(<script>document.write("gone")</script>)"),
        QStringLiteral(R"(<a href="%1">a link</a>)").arg(bait.fileUrl()),
        // The renderer ends a style element at any end tag that closes something, and reads
        // the rules after a look-alike as a style sheet; the device would be read without end.
        QStringLiteral(R"(<style>p{}</stylex>p{background-image:url(file:///dev/zero)}</style>)"),
        QStringLiteral(R"(<style>p{}</style2>p{background:url(%1)}</p><p>x</p></style>)").arg(bait.pipeUrl()),
        // A line height that the renderer would never finish laying out.
        QStringLiteral(R"(<p style="line-height: 9999999px">a</p><p>Words</p>)"),
    };
    for (const QString& row : rows) {
        SCOPED_TRACE(row.toStdString());
        const QString body = QStringLiteral("<p>Words before</p>") + row + QStringLiteral("<p>and after.</p>");
        fake->setAnswer(QStringLiteral("/api/portal/Pages/read"), 200, QStringLiteral("application/json"),
                        QJsonDocument(QJsonObject{{"code", 1}, {"data", QJsonObject{{"post_title", "T"},
                                                                                     {"post_content", body}}}})
                            .toJson());
        screen.frame().router()->go(QStringLiteral("/login"));
        showPrivacyPage(*screen.frame().router(), QStringLiteral("11"));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.find(QStringLiteral("privacyBody")) != nullptr; }));
        QQuickItem* shownBody = screen.find(QStringLiteral("privacyBody"));
        // Both paragraphs laid out.
        EXPECT_GT(shownBody->implicitHeight(), 2 * QFontMetricsF(shownBody->property("font").value<QFont>()).height());
        EXPECT_TRUE(shownBody->property("text").toString().contains(QStringLiteral("and after.")));
        EXPECT_EQ(bait.opened(), QStringList());
    }
    // Pictures on the web are not fetched either; the rows after the first one give a fetch the
    // time to arrive.
    EXPECT_EQ(images.requests().size(), 0);
}

// A body with more elements than the page lays out in a moment: what fits shows, and a line of the
// page's own says that the rest is left out.
TEST_P(PageScreenshotTest, ArticleTooLongToShowSaysSo) {
    const QString body = QStringLiteral("<p>The first words.</p>") + QStringLiteral("<b></b>").repeated(60000) +
                         QStringLiteral("<p>Never shown.</p>");
    fake->setAnswer(QStringLiteral("/api/portal/Pages/read"), 200, QStringLiteral("application/json"),
                    QJsonDocument(QJsonObject{{"code", 1}, {"data", QJsonObject{{"post_title", "T"},
                                                                                 {"post_content", body}}}})
                        .toJson());
    showPrivacyPage(*screen.frame().router(), QStringLiteral("11"));
    ASSERT_TRUE(testing::waitUntil([&] { return screen.find(QStringLiteral("privacyBody")) != nullptr; }));
    const QString shown = screen.find(QStringLiteral("privacyBody"))->property("text").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("The first words.")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Never shown.")));
    EXPECT_TRUE(shown.contains(screen.frame().localizations().articleCut()));
    const std::expected<QImage, QString> cut = screen.picture(QStringLiteral("privacy_page_cut_%1.png").arg(language()));
    ASSERT_TRUE(cut.has_value()) << cut.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PageScreenshotTest, ::testing::Values("en_US", "zh_CN"));

}  // namespace
}  // namespace halvane::ui
