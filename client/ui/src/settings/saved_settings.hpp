#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "settings/credential_store.hpp"
#include "settings/preference_store.hpp"

namespace halvane::ui {

// The values kept per user across runs. "password" and "token" go to the credential store and
// never to the preference file; everything else lives in the preference file. A missing value
// reads as absent. Every operation may fail: the caller decides what a failure does.
class SavedSettings {
public:
    SavedSettings(PreferenceStore preferences, std::unique_ptr<CredentialStore> credentials);

    static bool isSecret(const QString& key);

    QCoro::Task<SettingsResult<std::optional<QString>>> getString(QString key);
    QCoro::Task<SettingsResult<void>> setString(QString key, QString value);
    QCoro::Task<SettingsResult<std::optional<bool>>> getBool(QString key);
    QCoro::Task<SettingsResult<void>> setBool(QString key, bool value);
    QCoro::Task<SettingsResult<std::optional<qint64>>> getInt(QString key);
    QCoro::Task<SettingsResult<void>> setInt(QString key, qint64 value);
    QCoro::Task<SettingsResult<void>> remove(QString key);

    const PreferenceStore& preferences() const { return preferences_; }

private:
    QCoro::Task<SettingsResult<std::optional<QString>>> readSecret(QString key);

    PreferenceStore preferences_;
    std::unique_ptr<CredentialStore> credentials_;
};

}  // namespace halvane::ui
