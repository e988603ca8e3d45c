/*
 * Captures Qt debug and warning messages through a process-wide message handler. The constructor
 * clears the file-level lists and installs capture, remembering the handler it replaces. capture
 * forwards every message to that handler, and the destructor puts it back.
 */
#include "debug_lines.hpp"

#include <QtGlobal>

namespace halvane::ui::testing {

namespace {

QStringList captured;
QStringList capturedWarnings;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Other message types, such as critical ones, are not recorded but are still forwarded.
    if (type == QtDebugMsg) {
        captured.append(message);
    } else if (type == QtWarningMsg) {
        capturedWarnings.append(message);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

}  // namespace

DebugLineCapture::DebugLineCapture() {
    captured.clear();
    capturedWarnings.clear();
    previousHandler = qInstallMessageHandler(capture);
}

DebugLineCapture::~DebugLineCapture() { qInstallMessageHandler(previousHandler); }

QStringList DebugLineCapture::lines() const { return captured; }

QStringList DebugLineCapture::warnings() const { return capturedWarnings; }

QStringList DebugLineCapture::linesStartingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& line : captured) {
        if (line.startsWith(prefix)) {
            matching.append(line);
        }
    }
    return matching;
}

}  // namespace halvane::ui::testing
