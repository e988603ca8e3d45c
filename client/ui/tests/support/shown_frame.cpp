#include "shown_frame.hpp"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QTest>

#include "event_loop.hpp"
#include "loaded_app.hpp"
#include "pages/state_types.hpp"

namespace halvane::ui::testing {

ShownFrame::ShownFrame(const QString& appLibrary, TestContext& test) : library_(appLibrary), test_(test) {}

ShownFrame::~ShownFrame() = default;

QString ShownFrame::start(const QSize& size) {
    if (!library_.load()) {
        return library_.errorString();
    }
    if (QQuickStyle::name() != QLatin1String("Material")) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerStateTypes();

    frame_ = new TessmoorAppState(engine, test_.settings(), &engine);
    auto* context = new QQmlContext(engine.rootContext(), &engine);
    context->setContextProperty(QString::fromLatin1(TessmoorAppState::kContextPropertyName), frame_);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Halvane/Ui/qml/Main.qml")));
    QObject* root = component.beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        delete root;
        return component.errorString();
    }
    item->setParent(window.contentItem());
    item->setParentItem(window.contentItem());
    component.completeCreate();
    frame_->router()->go(QStringLiteral("/"));

    window.resize(size);
    window.show();
    const bool shown = waitUntil([&] { return window.contentItem()->size() == QSizeF(size) && window.isExposed(); });
    settle();
    return shown ? QString() : QStringLiteral("the window was not shown");
}

bool ShownFrame::waitUntilPagesSettle() {
    QQuickItem* pages = findItem(QStringLiteral("pages"));
    return pages && waitUntil([&] { return !pages->property("busy").toBool(); });
}

QQuickItem* ShownFrame::findItem(const QString& objectName) const {
    // Dialogs are found too: the window's overlay lies inside its content item.
    return findVisible(window.contentItem(), objectName);
}

QString ShownFrame::shownText(const QString& objectName) const {
    QQuickItem* item = findItem(objectName);
    return item ? item->property("text").toString() : QString();
}

bool ShownFrame::click(const QString& objectName) {
    waitUntilPagesSettle();
    QQuickItem* item = findItem(objectName);
    if (!item) {
        return false;
    }
    const QPoint middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, middle);
    settle();
    return true;
}

QImage ShownFrame::picture() {
    // Let transitions and asynchronous images finish, then draw once more.
    waitUntilPagesSettle();
    runEventsFor(std::chrono::milliseconds(300));
    return window.grabWindow();
}

}  // namespace halvane::ui::testing
