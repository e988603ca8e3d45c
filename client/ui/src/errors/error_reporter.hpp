#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>

#include "models/json.hpp"

class QQmlEngine;

namespace halvane::ui {

// Installs the two error hooks: errors of the QML engine (building, laying out, painting screens)
// are reported and still written to the console as the engine does by default; errors of
// asynchronous work that nobody caught (handed to handleUncaughtError) are reported and go no
// further. Called once by the frame at start.
void registerGlobalErrorHandler(QQmlEngine& engine);

// The uncaught-error hook: where asynchronous work hands a failure that no caller handles.
void handleUncaughtError(const QString& error);

// Sends one error report built from the version block and the release id. Never fails.
QCoro::Task<void> reportError(QString error);

// For a program that ends right after: sends one error report and runs the event loop until the
// report has gone or `limit` has passed, whichever comes first (reading the token from the
// credential store has no time limit of its own).
void reportErrorBeforeExit(const QString& error, std::chrono::milliseconds limit);

// Posts `report` to the web API and ignores the answer and any failure.
QCoro::Task<void> _sendReport(Json report);

}  // namespace halvane::ui
