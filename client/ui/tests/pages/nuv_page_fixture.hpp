#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

#include "app.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "pages/nuv_page_state.hpp"
#include "test_context.hpp"

namespace halvane::ui::testing {

// The main screen's state on a frame of its own, with its saved settings in a fresh folder, the
// web API at `webBaseUrl` and the local control service at `localBaseUrl`. Every bar asked for is
// recorded in `bars`. The secrets are kept in memory, or in the given store.
class NuvPageFixture {
public:
    NuvPageFixture(const QString& webBaseUrl, const QString& localBaseUrl, NuvPageOptions options = {},
                   std::unique_ptr<CredentialStore> credentials = nullptr)
        : test(webBaseUrl, std::move(credentials), std::chrono::milliseconds(1500)), frame(engine, test.settings()) {
        options.localBaseUrl = localBaseUrl;
        options_ = std::move(options);
        QObject::connect(&frame.messenger(), &Messenger::barRequested, [this](const QString& text) { bars.append(text); });
    }

    // Builds the screen's state and runs its set-up (the first frame is the test's to call).
    NuvPageState& open() {
        state = std::make_unique<NuvPageState>(&frame, options_);
        state->setUp();
        return *state;
    }

    void saveCredentials(const QString& username = QStringLiteral("user@example.com"),
                         const QString& password = QStringLiteral("correct horse")) {
        QCoro::waitFor(test.settings().setString(QStringLiteral("username"), username));
        QCoro::waitFor(test.settings().setString(QStringLiteral("password"), password));
    }

    void savePreference(const QString& key, const Json& value) {
        PreferenceStore(test.preferenceFile()).write(key, value);
    }

    std::optional<QString> savedText(const QString& key) {
        auto value = QCoro::waitFor(test.settings().getString(key));
        return value ? *value : std::nullopt;
    }

    bool waitForStatus(NuvStatus status, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return waitUntil([&] { return state->shownStatus() == status; }, limit);
    }

    // The connect reports the web API has received, in order.
    static QList<QJsonObject> connectReports(const FakeWebApi& web) {
        QList<QJsonObject> reports;
        for (const FakeWebApi::Request& request : web.requests()) {
            if (request.path == QLatin1String("/api/tessmoor/Gateway/reportConnect")) {
                reports.append(QJsonDocument::fromJson(request.body.toUtf8()).object());
            }
        }
        return reports;
    }

    TestContext test;
    QQmlEngine engine;
    TessmoorAppState frame;
    std::unique_ptr<NuvPageState> state;
    QStringList bars;

private:
    NuvPageOptions options_;
};

}  // namespace halvane::ui::testing
