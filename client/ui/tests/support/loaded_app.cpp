/*
 * Runs app.so as the desktop host does: load() opens the library and resolves the entry symbol,
 * which start() needs, and start() hands the entry point this object's engine and window.
 * appState() and go() then reach the state the entry point left in the QML context.
 */
#include "loaded_app.hpp"

#include <QQmlContext>


namespace halvane::ui::testing {

QString LoadedApp::load() {
    if (!library_.load()) {
        return library_.errorString();
    }
    entry_ = reinterpret_cast<HalvaneAppEntry>(library_.resolve(ui_engine::kEntrySymbol));
    return entry_ ? QString() : QStringLiteral("no entry point in ") + library_.fileName();
}

int LoadedApp::start(int abiVersion, const QStringList& arguments) {
    // Both vectors are filled before the call, so every argv pointer into the UTF-8 copies stays
    // valid while the entry point runs.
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
