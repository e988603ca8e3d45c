#pragma once

#include <QLibrary>
#include <QStringList>

#include "halvane_ui_engine.h"
#include "window_driver.hpp"

namespace halvane::ui::testing {

// app.so as the desktop host runs it: loaded with QLibrary, its entry point called with an engine
// and a hidden window of this object's own (the plug-ins and the version block are the test's to
// set on `engine` first).
class LoadedApp : public WindowDriver {
public:
    explicit LoadedApp(const QString& libraryPath) : library_(libraryPath) {}

    // Loads the library and resolves the entry point; the error text when that fails.
    QString load();
    // Runs the entry point; its result.
    int start(int abiVersion = ui_engine::kAbiVersion, const QStringList& arguments = {});
    // The frame's state, the context property "appState".
    QObject* appState() const;
    void go(const QString& location);

private:
    QLibrary library_;
    HalvaneAppEntry entry_ = nullptr;
};

}  // namespace halvane::ui::testing
