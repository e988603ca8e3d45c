#pragma once

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "halvane_ui_engine.h"
#include "ui_engine/engine_project.hpp"
#include "ui_engine/plugin_registrar.hpp"

class QQmlEngine;
class QQuickWindow;

namespace halvane::host {

// The UI engine: a QML engine that runs the compiled user interface (app.so) in one window. The
// user interface's library stays loaded for the life of the process, since Qt keeps its types
// and resources registered.
class UiEngine final : public QObject {
    Q_OBJECT

public:
    // Loads the project's user interface library and finds its entry point; null when either is
    // missing. The engine draws into the given window.
    static std::unique_ptr<UiEngine> Create(const EngineProject& project, QQuickWindow& window);
    ~UiEngine() override;

    QQmlEngine& qml_engine() { return *qml_engine_; }

    PluginRegistrar GetRegistrar(const char* plugin_name);

    // Runs the user interface's entry point, which builds its root item into the window; false
    // when the entry point reports that it could not.
    bool Run();

    // The action runs once, after the engine has drawn its next frame.
    void SetNextFrameCallback(std::function<void()> action);

    // Asks for a new frame. A hidden window shows nothing on screen, so its frame is drawn
    // offscreen: the user interface is laid out and rendered exactly as it will appear.
    void ScheduleFrame();

    // Drops the glyphs and textures drawn with the old fonts, so that text is drawn anew.
    void ReloadSystemFonts();

private:
    UiEngine(QQuickWindow& window, HalvaneAppEntry entry, const EngineProject& project);

    void DrawHiddenFrame();
    void OnFrameDrawn();

    std::unique_ptr<QQmlEngine> qml_engine_;
    QPointer<QQuickWindow> window_;
    HalvaneAppEntry entry_;
    std::vector<std::string> arguments_;
    std::function<void()> next_frame_action_;
};

}  // namespace halvane::host
