#pragma once

#include <QCoroTask>
#include <QString>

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

// Posts `report` to the web API and ignores the answer and any failure.
QCoro::Task<void> _sendReport(Json report);

}  // namespace halvane::ui
