// The painted figures as a person sees them: each drawn in a real window under Xvfb, saved under
// the build's artefacts/ folder, and checked for colour where its shape should be (and for none
// where it should not).

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include "event_loop.hpp"
#include "loaded_app.hpp"
#include "widgets/figures/connection_painter.hpp"
#include "widgets/figures/figure_types.hpp"

namespace halvane::ui {
namespace {

using testing::LoadedApp;
using testing::waitUntil;

// Degrees of the ring's sweep before its picture is taken: past the point checked just right of
// 12 o'clock.
constexpr double kRingGrown = 20;

// Four cells of 250 pixels on white, each clipped so that no glow spills into the next: the glow
// connecting and connected (on the main screen's 190-pixel square), the progress ring while an
// action runs, and the background layers.
const char* const kScene = R"(
import QtQuick
import Halvane.Ui

Rectangle {
    width: 1000; height: 250; color: "white"
    property int clicksBeneath: 0
    MouseArea { anchors.fill: parent; onClicked: parent.clicksBeneath += 1 }
    Item { x: 0; width: 250; height: 250; clip: true
        ConnectionAnimation { anchors.centerIn: parent; width: 190; height: 190; isConnecting: true } }
    Item { x: 250; width: 250; height: 250; clip: true
        ConnectionAnimation { anchors.centerIn: parent; width: 190; height: 190; isConnected: true } }
    Item { x: 500; width: 250; height: 250; clip: true
        ArcGrowingIndicator { anchors.centerIn: parent; width: 120; height: 120; active: true; actionCount: 1 } }
    Item { x: 750; width: 250; height: 250; clip: true
        GridLines { anchors.fill: parent }
        FloatingShapes { anchors.fill: parent } }
}
)";

class FiguresScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(app.load(), QString());  // for the QML files compiled into app.so
        registerFigureTypes();
        app.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&app.engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/figures_scene.qml")));
        scene = qobject_cast<QQuickItem*>(component.create());
        ASSERT_TRUE(scene) << component.errorString().toStdString();
        scene->setParentItem(app.window.contentItem());
        ASSERT_TRUE(app.show(QSize(1000, 250)));
    }
    void TearDown() override { delete scene; }

    // The window as shown, once the ring has grown past its first degrees (it takes 12.6 seconds
    // for the whole circle, so it is still far from 6 o'clock).
    std::expected<QImage, QString> grab() {
        const QObject* ring = nullptr;
        for (const QObject* child : scene->findChildren<QObject*>()) {
            ring = child->metaObject()->indexOfProperty("sweepDegrees") >= 0 ? child : ring;
        }
        if (!ring || !waitUntil([&] { return ring->property("sweepDegrees").toDouble() >= kRingGrown; })) {
            return std::unexpected(QStringLiteral("the ring did not grow"));
        }
        return app.picture();
    }

    static void save(const QImage& image, const QRect& cell, const QString& name) {
        QDir().mkpath(QStringLiteral(HALVANE_ARTEFACTS_DIR));
        image.copy(cell).save(QStringLiteral(HALVANE_ARTEFACTS_DIR "/") + name);
    }

    LoadedApp app{QStringLiteral(HALVANE_APP_SO)};
    QQuickItem* scene = nullptr;
};

bool white(QColor c) { return c.red() > 250 && c.green() > 250 && c.blue() > 250; }

TEST_F(FiguresScreenshotTest, EachFigureShowsItsColoursWhereItsShapeIs) {
    const std::expected<QImage, QString> shown = grab();
    ASSERT_TRUE(shown.has_value()) << shown.error().toStdString();
    const QImage& image = *shown;
    ASSERT_FALSE(image.isNull());
    save(image, QRect(0, 0, 250, 250), QStringLiteral("figure_glow_connecting.png"));
    save(image, QRect(250, 0, 250, 250), QStringLiteral("figure_glow_connected.png"));
    save(image, QRect(500, 0, 250, 250), QStringLiteral("figure_ring.png"));
    save(image, QRect(750, 0, 250, 250), QStringLiteral("figure_background.png"));
    const int radius = static_cast<int>(ConnectionPainter::radius(190));
    auto pixel = [&](int x, int y) { return image.pixelColor(x, y); };

    // Connecting: a grey glow on the circle, a little blue like its two greys, fainter inside and
    // gone near the cell's corner.
    const QColor grey = pixel(125 + radius, 125);
    EXPECT_LT(grey.value(), 245) << grey.name().toStdString();
    EXPECT_GE(grey.blue() - grey.red(), 0);
    EXPECT_LE(grey.blue() - grey.red(), 25) << grey.name().toStdString();
    EXPECT_GT(pixel(125, 125).value(), grey.value());
    EXPECT_TRUE(white(pixel(2, 2)));

    // Connected: green on the circle, all round it, lighter at the centre.
    for (const QPoint at : {QPoint(375 + radius, 125), QPoint(375, 125 - radius), QPoint(375 - radius, 125)}) {
        const QColor green = pixel(at.x(), at.y());
        EXPECT_GT(green.green() - green.red(), 40) << green.name().toStdString();
        EXPECT_GT(green.green() - green.blue(), 30) << green.name().toStdString();
    }
    EXPECT_GT(pixel(375, 125).lightness(), pixel(375 + radius, 125).lightness());

    // The ring has grown clockwise from 12 o'clock: yellow just right of the top, nothing yet at
    // 6 o'clock.
    const QColor yellow = pixel(625 + 8, 125 - 57);
    EXPECT_GT(yellow.red(), 200) << yellow.name().toStdString();
    EXPECT_GT(yellow.green(), 150);
    EXPECT_LT(yellow.blue(), 130);
    EXPECT_TRUE(white(pixel(625, 125 + 57)));

    // The grid: a faint blue line at x = 50, white beside it (where no circle lies).
    const QColor line = pixel(750 + 50, 20);
    EXPECT_GE(line.blue() - line.red(), 4) << line.name().toStdString();
    EXPECT_TRUE(white(pixel(750 + 25, 20)));
    // The first floating circle (left 0.12, top 0.18, 140 across, orbit of 18): blue near its middle.
    const QColor circle = pixel(750 + 100, 115);
    EXPECT_GE(circle.blue() - circle.red(), 10) << circle.name().toStdString();
}

TEST_F(FiguresScreenshotTest, PressesGoThroughEveryFigure) {
    for (const QPoint at : {QPoint(125 + 60, 125), QPoint(375, 125 - 60), QPoint(625, 125 - 57), QPoint(850, 115),
                            QPoint(800, 20)}) {
        QTest::mouseClick(&app.window, Qt::LeftButton, Qt::NoModifier, at);
    }
    testing::settle();
    EXPECT_EQ(scene->property("clicksBeneath").toInt(), 5);
}

}  // namespace
}  // namespace halvane::ui
