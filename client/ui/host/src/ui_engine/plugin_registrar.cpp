/*
 * Hands a plug-in object to a QML engine, which becomes its parent and exposes it as a named
 * dynamic property.
 */
#include "ui_engine/plugin_registrar.hpp"

#include <QQmlEngine>
#include <QVariant>

namespace halvane::host {

void PluginRegistrar::Register(QObject* plugin) const {
    plugin->setParent(&engine_);
    engine_.setProperty(name_, QVariant::fromValue(plugin));
}

}  // namespace halvane::host
