#include "errors/error_reporter.hpp"

#include <QQmlEngine>
#include <QQmlError>

#include "api/api_service.hpp"
#include "app_context.hpp"
#include "platform/release_id.hpp"

namespace halvane::ui {

namespace {

bool uncaughtHookInstalled = false;

}  // namespace

void registerGlobalErrorHandler(QQmlEngine& engine) {
    // The engine keeps writing its warnings to the console; the report goes alongside.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) {
            reportError(warning.toString());
        }
    });
    uncaughtHookInstalled = true;
}

void handleUncaughtError(const QString& error) {
    if (!uncaughtHookInstalled) {
        qWarning().noquote() << "Unhandled error:" << error;
        return;
    }
    reportError(error);
}

QCoro::Task<void> reportError(QString error) {
    const AppContext& context = AppContext::current();
    Json report = Json::object();
    report["message"] = toUtf8(error);
    report["client_version"] = toUtf8(context.version.productVersion);
    report["os"] = "TargetPlatform.windows";
    report["device"] = toUtf8(releaseId(context.osReleasePath));
    co_await _sendReport(std::move(report));
}

QCoro::Task<void> _sendReport(Json report) {
    // A report that cannot be sent is dropped: reporting it would only fail the same way.
    co_await ApiService::web().webReport(std::move(report));
}

}  // namespace halvane::ui
