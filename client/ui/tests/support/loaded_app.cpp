#include "loaded_app.hpp"

#include <QCoreApplication>
#include <QQmlContext>
#include <QTest>

#include "event_loop.hpp"

namespace halvane::ui::testing {

QQuickItem* findVisible(QQuickItem* root, const QString& objectName) {
    if (root->objectName() == objectName && root->isVisible()) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findVisible(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

QString LoadedApp::load() {
    if (!library_.load()) {
        return library_.errorString();
    }
    entry_ = reinterpret_cast<HalvaneAppEntry>(library_.resolve(ui_engine::kEntrySymbol));
    return entry_ ? QString() : QStringLiteral("no entry point in ") + library_.fileName();
}

int LoadedApp::start(int abiVersion, const QStringList& arguments) {
    std::vector<QByteArray> utf8;
    std::vector<const char*> argv;
    for (const QString& argument : arguments) {
        utf8.push_back(argument.toUtf8());
    }
    for (const QByteArray& argument : utf8) {
        argv.push_back(argument.constData());
    }
    const ui_engine::EntryContext context{abiVersion, &engine, &window, static_cast<int>(argv.size()), argv.data()};
    const int result = entry_(&context);
    settle();
    return result;
}

bool LoadedApp::show(const QSize& size) {
    window.resize(size);
    window.show();
    return waitUntil([&] { return window.contentItem()->size() == QSizeF(size) && window.isExposed(); });
}

QQuickItem* LoadedApp::findItem(const QString& objectName) const {
    return findVisible(window.contentItem(), objectName);
}

QString LoadedApp::shownText(const QString& objectName) const {
    QQuickItem* item = findItem(objectName);
    return item ? item->property("text").toString() : QString();
}

bool LoadedApp::click(const QString& objectName) {
    QQuickItem* item = findItem(objectName);
    if (!item) {
        return false;
    }
    const QPoint middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, middle);
    settle();
    return true;
}

bool LoadedApp::type(const QString& objectName, const QString& text) {
    if (!click(objectName)) {
        return false;
    }
    // One key per character (Latin-1 only), as the keyboard sends them.
    for (const QChar character : text) {
        QTest::keyClick(&window, character.toLatin1());
    }
    settle();
    return true;
}

void LoadedApp::press(Qt::Key key) {
    QTest::keyClick(&window, key);
    settle();
}

QObject* LoadedApp::appState() const {
    const QList<QQuickItem*> roots = window.contentItem()->childItems();
    return roots.isEmpty() ? nullptr
                           : QQmlEngine::contextForObject(roots.first())->contextProperty("appState").value<QObject*>();
}

void LoadedApp::go(const QString& location) {
    QObject* router = appState()->property("router").value<QObject*>();
    QMetaObject::invokeMethod(router, "go", Q_ARG(QString, location));
    settle();
}

}  // namespace halvane::ui::testing
