#pragma once

// The contract between the desktop host's UI engine and the user interface that it runs.
//
// The host (halvane) owns the Qt application, the QML engine and the top-level window. It loads
// data/app.so with QLibrary, resolves the entry point below and calls it once on the GUI thread,
// after it has registered its plug-ins and while the window is still hidden. The user interface
// builds its root item into the window's content item; the host shows the window after the first
// frame. This header is all the two sides share: the host never includes the UI's code and the
// UI never links the host.

class QQmlEngine;
class QQuickWindow;

namespace halvane::ui_engine {

// Raised whenever this contract changes in a way that an older app.so cannot follow.
inline constexpr int kAbiVersion = 1;

// The exported C symbol of app.so.
inline constexpr const char* kEntrySymbol = "halvane_app_entry";

// Plug-ins are QObjects that the host sets as dynamic properties of the QQmlEngine under these
// names (a QObject* in the QVariant), before the entry point runs. The UI calls their Q_INVOKABLE
// methods by name and starts without any of them.
inline constexpr const char* kScreenPlugin = "halvane.plugin.screen";  // screen information
inline constexpr const char* kUrlPlugin = "halvane.plugin.url";        // URL launching
inline constexpr const char* kWindowPlugin = "halvane.plugin.window";  // window management

// The host's version block, a QVariantMap with the keys FileVersion, ProductVersion,
// FileDescription, InternalName, ProductName, OriginalFilename, CompanyName and LegalCopyright,
// set as a dynamic property of the QQmlEngine under this name.
inline constexpr const char* kVersionProperty = "halvane.version";

struct EntryContext {
    int abi_version;            // kAbiVersion of the host
    QQmlEngine* engine;         // the engine that runs the UI's QML
    QQuickWindow* window;       // the host's top-level window, still hidden
    int argc;                   // the entry-point arguments: every command-line argument after
    const char* const* argv;    // the program path, in order, as UTF-8 texts
};

}  // namespace halvane::ui_engine

// Builds the user interface into context->window. Returns 0 when the UI's root item exists, any
// other value when the engine could not start it (the host then ends with exit code 1).
extern "C" {
using HalvaneAppEntry = int (*)(const halvane::ui_engine::EntryContext* context);
}
