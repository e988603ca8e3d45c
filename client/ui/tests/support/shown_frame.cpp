/*
 * Builds the app's frame from the compiled QML in app.so without running its entry point. start()
 * loads the library for its screens and forces the Material style. It then creates a
 * TessmoorAppState on the test's settings, sets it as a context property, creates Main.qml inside
 * the window and routes to "/".
 */
#include "shown_frame.hpp"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>

#include "pages/state_types.hpp"

namespace halvane::ui::testing {

ShownFrame::ShownFrame(const QString& appLibrary, TestContext& test) : library_(appLibrary), test_(test) {}

// The screens go while their engine still exists: their popups still reach it as they close.
ShownFrame::~ShownFrame() { delete root_; }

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
    // beginCreate lets the root be parented into the window before completeCreate runs its
    // bindings and completion handlers.
    QObject* root = component.beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        delete root;
        return component.errorString();
    }
    root_ = item;
    item->setParent(window.contentItem());
    item->setParentItem(window.contentItem());
    component.completeCreate();
    frame_->router()->go(QStringLiteral("/"));

    const bool shown = show(size);
    settle();
    return shown ? QString() : QStringLiteral("the window was not shown");
}

}  // namespace halvane::ui::testing
