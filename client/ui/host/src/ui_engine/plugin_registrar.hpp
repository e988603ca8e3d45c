#pragma once

class QObject;
class QQmlEngine;
class QQuickWindow;

namespace halvane::host {

// What a plug-in gets to register itself with one engine: the engine that the user interface
// runs in, the window of the engine's view, and the name under which the user interface finds it.
class PluginRegistrar {
public:
    PluginRegistrar(QQmlEngine& engine, QQuickWindow& view_window, const char* name)
        : engine_(engine), view_window_(view_window), name_(name) {}

    QQuickWindow& view_window() const { return view_window_; }

    // Makes the plug-in reachable by name; the engine owns it from now on.
    void Register(QObject* plugin) const;

private:
    QQmlEngine& engine_;
    QQuickWindow& view_window_;
    const char* name_;
};

}  // namespace halvane::host
