#pragma once

#include <memory>

#include "recording_desktop.hpp"
#include "test_context.hpp"

namespace halvane::ui::testing {

// Gives the test's context a recording desktop and hands it back for inspection.
inline RecordingDesktop& installDesktop(TestContext& test) {
    auto desktop = std::make_unique<RecordingDesktop>();
    RecordingDesktop& recording = *desktop;
    test.context().desktop = std::move(desktop);
    return recording;
}

// The addresses the desktop was asked to open in the browser, in order.
inline QStringList launchedUrls(const RecordingDesktop& desktop) {
    QStringList urls;
    const QString prefix = QStringLiteral("launchUrl(");
    for (const QString& call : desktop.calls) {
        if (call.startsWith(prefix)) {
            urls.append(call.mid(prefix.size(), call.size() - prefix.size() - 1));
        }
    }
    return urls;
}

}  // namespace halvane::ui::testing
