// The settled picture of a list whose row arrives just before the picture is asked for: the list
// builds the row, and so starts its image loading, only when the next frame lays it out.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>

#include "canned_http_server.hpp"
#include "qt_printing.hpp"
#include "settled_picture.hpp"
#include "window_driver.hpp"

namespace halvane::ui::testing {
namespace {

using namespace std::chrono_literals;

const QColor kImageColour(0x16, 0xA3, 0x4A);

TEST(SettledPicture, WaitsForAnImageThatTheFrameItselfStartedLoading) {
    CannedHttpServer images;
    images.answerOk("/late.png", "image/png", plainPng(kImageColour));
    images.setAnswerDelay(500ms);

    WindowDriver driver;
    QQmlComponent component(&driver.engine);
    component.setData(R"(
        import QtQuick
        ListView {
            property url rowImage
            function addRow() { rows.append({}) }
            anchors.fill: parent
            model: ListModel { id: rows }
            delegate: Image {
                objectName: "rowImage"
                width: 64; height: 64
                source: ListView.view.rowImage
                asynchronous: true
            }
        })",
                      QUrl());
    std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(list, nullptr) << component.errorString().toStdString();
    list->setParentItem(driver.window.contentItem());
    ASSERT_TRUE(driver.show(QSize(200, 200)));
    ASSERT_TRUE(driver.picture().has_value());

    list->setProperty("rowImage", QUrl(images.baseUrl() + QStringLiteral("/late.png")));
    QMetaObject::invokeMethod(list.get(), "addRow");
    ASSERT_EQ(driver.findItem(QStringLiteral("rowImage")), nullptr) << "the row came before the frame";

    const std::expected<QImage, QString> picture = driver.picture();
    ASSERT_TRUE(picture.has_value()) << picture.error().toStdString();
    EXPECT_EQ(picture->pixelColor(QPoint(32, 32) * driver.window.devicePixelRatio()).name(), kImageColour.name());
}

}  // namespace
}  // namespace halvane::ui::testing
