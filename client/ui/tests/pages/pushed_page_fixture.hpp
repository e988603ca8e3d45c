#pragma once

#include <QQmlEngine>
#include <QStringList>

#include "app.hpp"
#include "test_context.hpp"

namespace halvane::ui::testing {

// A frame for a page pushed over the main screen: the web API at `webBaseUrl`, the router showing
// "/" beneath the page, and every message bar asked for recorded in `bars`.
struct PushedPageFixture {
    explicit PushedPageFixture(const QString& webBaseUrl)
        : test(webBaseUrl, nullptr, std::chrono::milliseconds(2500)), frame(engine, test.settings()) {
        QObject::connect(&frame.messenger(), &Messenger::barRequested, [this](const QString& text) { bars.append(text); });
        frame.router()->go(QStringLiteral("/"));
    }

    AppRouter& router() { return *frame.router(); }

    TestContext test;
    QQmlEngine engine;
    TessmoorAppState frame;
    QStringList bars;
};

}  // namespace halvane::ui::testing
