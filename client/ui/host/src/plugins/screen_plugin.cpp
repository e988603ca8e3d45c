/*
 * Answers the user interface's screen queries from Qt's screen list and the pointer position, with
 * DisplayRecord describing each display, and registers one plug-in object with the registrar.
 */
#include "plugins/screen_plugin.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "plugins/display_lookup.hpp"
#include "ui_engine/plugin_registrar.hpp"

namespace halvane::host {

QPointF ScreenPlugin::cursorScreenPoint() const { return QCursor::pos(); }

QVariantMap ScreenPlugin::primaryDisplay() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen the empty map tells the user interface that there is no display.
    return primary != nullptr ? DisplayRecord(*primary) : QVariantMap();
}

QVariantList ScreenPlugin::allDisplays() const {
    QVariantList displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        displays.append(DisplayRecord(*screen));
    }
    return displays;
}

void RegisterScreenPlugin(const PluginRegistrar& registrar) { registrar.Register(new ScreenPlugin()); }

}  // namespace halvane::host
