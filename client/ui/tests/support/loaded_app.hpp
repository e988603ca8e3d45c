#pragma once

#include <QLibrary>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include "halvane_ui_engine.h"

namespace halvane::ui::testing {

// app.so as the desktop host runs it: loaded with QLibrary, its entry point called with an engine
// and a hidden window of this object's own (the plug-ins and the version block are the test's to
// set on `engine` first).
class LoadedApp {
public:
    explicit LoadedApp(const QString& libraryPath) : library_(libraryPath) {}

    // Loads the library and resolves the entry point; the error text when that fails.
    QString load();
    // Runs the entry point; its result.
    int start(int abiVersion = ui_engine::kAbiVersion, const QStringList& arguments = {});
    // Shows the window at `size` and waits until its content has that size, as input needs.
    bool show(const QSize& size);

    // The visible item of that object name, or null.
    QQuickItem* findItem(const QString& objectName) const;
    QString shownText(const QString& objectName) const;
    // Presses and releases the mouse in the middle of the item; false when it is not shown.
    bool click(const QString& objectName);
    // Clicks the item (a text field) and types `text` into it key by key; false when it is not shown.
    bool type(const QString& objectName, const QString& text);
    // Presses one key on whatever has the keyboard focus.
    void press(Qt::Key key);

    // The frame's state, the context property "appState".
    QObject* appState() const;
    void go(const QString& location);

    QQuickWindow window;
    QQmlEngine engine;  // destroyed first, with everything the user interface built on it

private:
    QLibrary library_;
    HalvaneAppEntry entry_ = nullptr;
};

// Runs the pending events a few times over.
void settle();

// The first visible item named `objectName` in the tree under `root`, depth first.
QQuickItem* findVisible(QQuickItem* root, const QString& objectName);

}  // namespace halvane::ui::testing
