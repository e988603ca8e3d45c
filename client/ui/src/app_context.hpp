#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <chrono>
#include <memory>

#include "constants/app_constants.hpp"
#include "platform/desktop.hpp"
#include "platform/launch_at_startup.hpp"
#include "settings/saved_settings.hpp"
#include "platform/version_info.hpp"

namespace halvane::ui {

// What every screen shares for the life of the user interface: the saved settings, the network
// client, the version block, the web base URL, the start-at-logon entry and the desktop. The entry point builds
// one and installs it; tests build their own (with a short request time-out) and install that.
struct AppContext {
    VersionInfo version;
    std::unique_ptr<SavedSettings> settings;
    std::unique_ptr<QNetworkAccessManager> network;
    QString webBaseUrl;
    std::chrono::milliseconds requestTimeout = kRequestTimeout;
    QString osReleasePath = QStringLiteral("/etc/os-release");
    std::optional<LaunchAtStartup> launchAtStartup;
    std::unique_ptr<Desktop> desktop;

    // The installed context; only valid while an Installation lives.
    static AppContext& current();

    // Makes `context` the current one for its own lifetime.
    class Installation {
    public:
        explicit Installation(AppContext& context);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        AppContext* previous_;
    };
};

}  // namespace halvane::ui
