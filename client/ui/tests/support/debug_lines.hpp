#pragma once

#include <QStringList>

namespace halvane::ui::testing {

// Collects the debug lines (and warnings) written while it lives (and still lets them reach the console).
class DebugLineCapture {
public:
    DebugLineCapture();
    ~DebugLineCapture();
    DebugLineCapture(const DebugLineCapture&) = delete;
    DebugLineCapture& operator=(const DebugLineCapture&) = delete;

    QStringList lines() const;
    // Warnings written meanwhile (the QML engine's errors, for one).
    QStringList warnings() const;
    QStringList linesStartingWith(const QString& prefix) const;
};

}  // namespace halvane::ui::testing
