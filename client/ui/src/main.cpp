// The entry point that the desktop host runs in its UI engine: prepares the window, reads the
// version block, prepares start-at-logon and runs the frame TessmoorApp.

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <optional>

#include "app.hpp"
#include "constants/build_settings.hpp"
#include "errors/error_reporter.hpp"
#include "halvane_ui_engine.h"
#include "pages/state_types.hpp"
#include "app_context.hpp"
#include "settings/keychain_credential_store.hpp"
#include "platform/window_setup.hpp"
#include "platform/plugin_desktop.hpp"

namespace {

using namespace halvane::ui;

// Everything the user interface keeps for as long as the engine lives; a child of the engine.
class UiRuntime : public QObject {
public:
    UiRuntime(QQmlEngine& engine, VersionInfo version, LaunchAtStartup launchAtStartup) : QObject(&engine) {
        const QString store = version.companyName + QLatin1Char('/') + version.productName;
        context_.settings = std::make_unique<SavedSettings>(
            PreferenceStore(PreferenceStore::defaultFilePath(version.companyName, version.productName)),
            std::make_unique<KeychainCredentialStore>(store));
        context_.network = std::make_unique<QNetworkAccessManager>();
        context_.webBaseUrl = QString::fromLatin1(kWebBaseUrl);
        context_.version = std::move(version);
        context_.launchAtStartup.emplace(std::move(launchAtStartup));
        context_.desktop = std::make_unique<PluginDesktop>(engine);
        installation_.emplace(context_);
    }

    AppContext& context() { return context_; }

private:
    AppContext context_;
    std::optional<AppContext::Installation> installation_;
};

int runFrame(QQmlEngine& engine, QQuickWindow& window, UiRuntime& runtime, QPointer<QTimer> pendingShow) {
    auto* state = new TessmoorAppState(engine, *runtime.context().settings, &runtime);
    auto* context = new QQmlContext(engine.rootContext(), &runtime);
    context->setContextProperty(QString::fromLatin1(TessmoorAppState::kContextPropertyName), state);

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Halvane/Ui/qml/Main.qml")));
    QObject* root = component.beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        qWarning().noquote() << component.errorString();
        delete root;
        // A start that fails shows no window, also while the report below runs the event loop.
        delete pendingShow.data();
        // The host ends when the entry point fails, so the report is sent before returning (within
        // the client's request time-out).
        reportErrorBeforeExit(component.errorString(), runtime.context().requestTimeout);
        return 1;
    }
    item->setParent(window.contentItem());
    item->setParentItem(window.contentItem());
    component.completeCreate();
    state->router()->go(state->router()->location());
    return 0;
}

}  // namespace

extern "C" Q_DECL_EXPORT int halvane_app_entry(const halvane::ui_engine::EntryContext* entry) {
    if (!entry || entry->abi_version != halvane::ui_engine::kAbiVersion || !entry->engine || !entry->window) {
        return 1;
    }
    QQmlEngine& engine = *entry->engine;

    // 1. The toolkit: the controls' style must be chosen before any screen loads them (and can be
    // chosen only once per process).
    if (QQuickStyle::name() != QLatin1String("Material")) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    registerStateTypes();

    // 2. The window, through the host's plug-ins.
    QPointer<QTimer> pendingShow = setUpWindow(engine);

    // 3. The version block.
    VersionInfo version =
        VersionInfo::fromVersionBlock(engine.property(halvane::ui_engine::kVersionProperty).toMap());

    // 4. Start-at-logon, prepared only: the settings screen turns it on and off.
    LaunchAtStartup launchAtStartup(version.productName, QCoreApplication::applicationFilePath());

    // 5. The frame.
    auto* runtime = new UiRuntime(engine, std::move(version), std::move(launchAtStartup));
    return runFrame(engine, *entry->window, *runtime, pendingShow);
}
