/*
 * Each override first appends its call and argument to calls. launchUrl answers with canLaunch
 * just as canLaunchUrl does, and setClipboardText also keeps the text in clipboard.
 */
#include "recording_desktop.hpp"

namespace halvane::ui::testing {

QCoro::Task<bool> RecordingDesktop::canLaunchUrl(QString url) {
    calls.append(QStringLiteral("canLaunchUrl(%1)").arg(url));
    co_return canLaunch;
}

QCoro::Task<bool> RecordingDesktop::launchUrl(QString url) {
    calls.append(QStringLiteral("launchUrl(%1)").arg(url));
    co_return canLaunch;
}

void RecordingDesktop::setClipboardText(QString text) {
    calls.append(QStringLiteral("setClipboardText(%1)").arg(text));
    clipboard = std::move(text);
}

}  // namespace halvane::ui::testing
