#pragma once

#include <QPointer>
#include <QQmlEngine>

#include "platform/desktop.hpp"

namespace halvane::ui {

// The desktop through the plug-ins that the host set on the engine and the application's
// clipboard. A plug-in that is missing or fails is written as a debug line: an address then
// counts as one that cannot be opened, and a window call does nothing.
class PluginDesktop final : public Desktop {
public:
    explicit PluginDesktop(QQmlEngine& engine) : engine_(&engine) {}

    QCoro::Task<bool> canLaunchUrl(QString url) override;
    QCoro::Task<bool> launchUrl(QString url) override;
    void minimizeWindow() override;
    void closeWindow() override;
    void startDragging() override;
    void setClipboardText(QString text) override;

private:
    bool askUrlPlugin(const char* method, const QString& url) const;
    void callWindowPlugin(const char* method) const;

    QPointer<QQmlEngine> engine_;
};

}  // namespace halvane::ui
