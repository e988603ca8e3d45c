/*
 * Loads the compiled user interface library, resolves its entry symbol and pairs it with a QML
 * engine bound to one window. Create must succeed first; Run then hands the entry point an
 * EntryContext with the engine, the window and a C-style argument vector. Frame requests and the
 * one-shot next-frame callback meet in OnFrameDrawn. It is reached from the window's frameSwapped
 * signal when the window is visible, and from an offscreen grab while it is hidden.
 */
#include "ui_engine/ui_engine.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include "version_block.hpp"

namespace halvane::host {

namespace {

// QDir::filePath leaves an absolute path as it is and joins a relative one to the executable's
// folder.
QString BesideExecutable(const QString& relative_path) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative_path);
}

}  // namespace

std::unique_ptr<UiEngine> UiEngine::Create(const EngineProject& project, QQuickWindow& window) {
    QLibrary library(BesideExecutable(project.aot_library_path));
    if (!library.load()) {
        return nullptr;
    }
    // An empty entry_point falls back to the ABI's default symbol name; otherwise the UTF-8 bytes
    // of the given name are looked up.
    const QByteArray symbol =
        project.entry_point.isEmpty() ? QByteArray(ui_engine::kEntrySymbol) : project.entry_point.toUtf8();
    auto entry = reinterpret_cast<HalvaneAppEntry>(library.resolve(symbol.constData()));
    if (entry == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<UiEngine>(new UiEngine(window, entry, project));
}

UiEngine::UiEngine(QQuickWindow& window, HalvaneAppEntry entry, const EngineProject& project)
    : qml_engine_(std::make_unique<QQmlEngine>()),
      window_(&window),
      entry_(entry),
      arguments_(project.entry_arguments) {
    // The trailing slash makes the assets folder itself the base, so relative URLs resolve inside
    // it rather than beside it.
    qml_engine_->setBaseUrl(QUrl::fromLocalFile(BesideExecutable(project.assets_path) + QLatin1Char('/')));
    qml_engine_->setProperty(ui_engine::kVersionProperty, VersionBlockMap(HostVersionBlock()));
    // frameSwapped fires after each frame reaches the screen, and that is where a pending
    // next-frame action is delivered.
    connect(&window, &QQuickWindow::frameSwapped, this, &UiEngine::OnFrameDrawn);
}

UiEngine::~UiEngine() = default;

PluginRegistrar UiEngine::GetRegistrar(const char* plugin_name) {
    return PluginRegistrar(*qml_engine_, *window_, plugin_name);
}

bool UiEngine::Run() {
    // argv points into arguments_, which this object keeps, so the pointers stay valid for the
    // call. With two arguments, argc is 2 and argv holds three pointers, the last null.
    std::vector<const char*> argv;
    argv.reserve(arguments_.size() + 1);
    for (const std::string& argument : arguments_) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    const ui_engine::EntryContext context{
        ui_engine::kAbiVersion, qml_engine_.get(), window_.data(), static_cast<int>(arguments_.size()),
        argv.data()};
    // Any non-zero return from the entry point counts as failure.
    return entry_(&context) == 0;
}

void UiEngine::SetNextFrameCallback(std::function<void()> action) { next_frame_action_ = std::move(action); }

void UiEngine::ScheduleFrame() {
    if (!window_) {
        return;
    }
    if (window_->isVisible()) {
        window_->update();
        return;
    }
    // Drawn from the event loop, once the user interface has finished what its entry point
    // started.
    QMetaObject::invokeMethod(this, &UiEngine::DrawHiddenFrame, Qt::QueuedConnection);
}

void UiEngine::ReloadSystemFonts() {
    if (window_) {
        // The update right after asks for a frame that rebuilds what was released.
        window_->releaseResources();
        window_->update();
    }
}

void UiEngine::DrawHiddenFrame() {
    if (!window_) {
        return;
    }
    // The window may have been shown between the queued call and now, and then an ordinary update
    // is enough.
    if (window_->isVisible()) {
        window_->update();
        return;
    }
    // A frame that cannot be drawn offscreen is drawn once the window is shown.
    if (!window_->grabWindow().isNull()) {
        OnFrameDrawn();
    }
}

void UiEngine::OnFrameDrawn() {
    // The slot is cleared before the call, so an action that sets a new callback keeps it for the
    // following frame.
    if (auto action = std::exchange(next_frame_action_, nullptr)) {
        action();
    }
}

}  // namespace halvane::host
