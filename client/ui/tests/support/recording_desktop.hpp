#pragma once

#include <QStringList>

#include "platform/desktop.hpp"

namespace halvane::ui::testing {

// Stands in for the desktop: records every call, in order, as "name(argument)", and answers
// "can this address be opened" with `canLaunch`.
class RecordingDesktop final : public Desktop {
public:
    QStringList calls;
    QString clipboard;
    bool canLaunch = true;

    QCoro::Task<bool> canLaunchUrl(QString url) override;
    QCoro::Task<bool> launchUrl(QString url) override;
    void minimizeWindow() override { calls.append(QStringLiteral("minimizeWindow()")); }
    void closeWindow() override { calls.append(QStringLiteral("closeWindow()")); }
    void startDragging() override { calls.append(QStringLiteral("startDragging()")); }
    void setClipboardText(QString text) override;
};

}  // namespace halvane::ui::testing
