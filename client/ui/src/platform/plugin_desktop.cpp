/*
 * Implements Desktop over the host's plug-ins, looking each one up on the engine again for every
 * call and calling it by method name. The clipboard is set directly through the application. A
 * lookup failure and a call failure are folded into one std::expected, and any failure becomes a
 * debug line. URL questions then answer false, and window calls are simply dropped.
 */
#include "platform/plugin_desktop.hpp"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

#include "platform/plugin_access.hpp"

namespace halvane::ui {

namespace {

// The engine is held by QPointer, so a destroyed engine shows up here as a failure instead of a
// dangling reference.
std::expected<Plugin, QString> findPlugin(const QPointer<QQmlEngine>& engine, const char* name) {
    if (!engine) {
        return std::unexpected(QStringLiteral("the engine is gone"));
    }
    return Plugin::find(*engine, name);
}

void debugFailure(const char* method, const QString& failure) {
    qDebug().noquote() << QStringLiteral("Desktop %1 failed: %2").arg(QLatin1String(method), failure);
}

}  // namespace

bool PluginDesktop::askUrlPlugin(const char* method, const QString& url) const {
    const auto plugin = findPlugin(engine_, kUrlPluginName);
    // A failed lookup is carried into the same expected as a failed call, so a single branch logs
    // both and answers false.
    const auto answer = plugin ? plugin->get<bool>(method, Q_ARG(QString, url))
                               : std::expected<bool, QString>(std::unexpected(plugin.error()));
    if (!answer) {
        debugFailure(method, answer.error());
        return false;
    }
    return *answer;
}

void PluginDesktop::callWindowPlugin(const char* method) const {
    // The plug-in answers whether the window did it; nothing here depends on that.
    const auto plugin = findPlugin(engine_, kWindowPluginName);
    const auto answer =
        plugin ? plugin->get<bool>(method) : std::expected<bool, QString>(std::unexpected(plugin.error()));
    if (!answer) {
        debugFailure(method, answer.error());
    }
}

// Nothing is awaited: the task completes at once with the plug-in's synchronous answer.
QCoro::Task<bool> PluginDesktop::canLaunchUrl(QString url) { co_return askUrlPlugin("canLaunch", url); }

QCoro::Task<bool> PluginDesktop::launchUrl(QString url) { co_return askUrlPlugin("launch", url); }

void PluginDesktop::minimizeWindow() { callWindowPlugin("minimize"); }

void PluginDesktop::closeWindow() { callWindowPlugin("close"); }

void PluginDesktop::startDragging() { callWindowPlugin("startDragging"); }

// Sets the application's clipboard directly; no plug-in is involved.
void PluginDesktop::setClipboardText(QString text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace halvane::ui
