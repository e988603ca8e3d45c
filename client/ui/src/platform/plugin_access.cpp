/*
 * Looks up a host plug-in stored as a property on the QML engine, and words the failure text for
 * calls that cannot be made.
 */
#include "platform/plugin_access.hpp"

#include <QQmlEngine>

namespace halvane::ui {

std::expected<Plugin, QString> Plugin::find(const QQmlEngine& engine, const char* name) {
    // This gives null when the property is unset or does not hold an object pointer.
    QObject* object = engine.property(name).value<QObject*>();
    if (!object) {
        return std::unexpected(QStringLiteral("the plug-in %1 is not registered").arg(QLatin1String(name)));
    }
    return Plugin(object);
}

// Separates a plug-in object that has been destroyed from a method that invokeMethod could not
// call.
QString Plugin::failure(const char* method) const {
    if (!object_) {
        return QStringLiteral("the plug-in is gone");
    }
    return QStringLiteral("%1 has no callable method %2")
        .arg(QLatin1String(object_->metaObject()->className()), QLatin1String(method));
}

}  // namespace halvane::ui
