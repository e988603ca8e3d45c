#pragma once

#include <QString>

#include "settings/settings_result.hpp"

namespace halvane::ui {

// Start-at-logon as an XDG autostart entry. Building one only prepares it: nothing is written until
// the settings screen turns it on.
class LaunchAtStartup {
public:
    // `autostartFolder` defaults to the user's autostart folder under the XDG config home.
    LaunchAtStartup(QString appName, QString executablePath, QString autostartFolder = {});

    SettingsResult<void> enable() const;
    SettingsResult<void> disable() const;
    bool isEnabled() const;

    QString entryPath() const;

private:
    QString appName_;
    QString executablePath_;
    QString autostartFolder_;
};

}  // namespace halvane::ui
