#include "errors/error_reporter.hpp"

#include <QEventLoop>
#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>
#include <QTimer>

#include "api/api_service.hpp"
#include "app_context.hpp"
#include "platform/release_id.hpp"

namespace halvane::ui {

namespace {

bool uncaughtHookInstalled = false;

// Items write notices of their own, "QML <type>: ...": a picture that cannot be loaded or a binding
// loop leaves the screen standing, and is no error to report. A view that builds pages writes a page
// that cannot be built the same way, and that one is. Everything else the engine writes is a
// JavaScript error or a component that cannot be built.
bool breaksScreen(const QQmlError& error) {
    static const QRegularExpression itemNotice(QStringLiteral("^QML (\\w+)[:( ]"));
    const QRegularExpressionMatch notice = itemNotice.match(error.description());
    return !notice.hasMatch() || notice.captured(1) == QLatin1String("StackView") ||
           notice.captured(1) == QLatin1String("Loader");
}

}  // namespace

void registerGlobalErrorHandler(QQmlEngine& engine) {
    // The engine keeps writing its warnings to the console; the report goes alongside.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) {
            if (breaksScreen(warning)) {
                reportError(warning.toString());
            }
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

void reportErrorBeforeExit(const QString& error, std::chrono::milliseconds limit) {
    QEventLoop loop;
    bool sent = false;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    // The report may outlive this wait; it then no longer reaches the loop.
    QCoro::connect(reportError(error), &loop, [&sent, &loop] {
        sent = true;
        loop.quit();
    });
    if (!sent) {
        loop.exec();
    }
}

QCoro::Task<void> _sendReport(Json report) {
    // A report that cannot be sent is dropped: reporting it would only fail the same way.
    co_await ApiService::web().webReport(std::move(report));
}

}  // namespace halvane::ui
