#include "settings/saved_settings.hpp"

#include "constants/settings_keys.hpp"

namespace halvane::ui {

namespace {

// Reads one preference of the expected kind; a value of another kind is a failure, not "absent",
// so that a damaged file shows up instead of silently resetting a setting.
template <typename T>
SettingsResult<std::optional<T>> typedPreference(const PreferenceStore& store, const QString& key,
                                                 bool (Json::*isKind)() const noexcept) {
    auto value = store.read(key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!value->has_value()) {
        return std::optional<T>{};
    }
    if (!((**value).*isKind)()) {
        return std::unexpected(QStringLiteral("saved value \"%1\" has the wrong kind").arg(key));
    }
    return std::optional<T>{(**value).template get<T>()};
}

}  // namespace

SavedSettings::SavedSettings(PreferenceStore preferences, std::unique_ptr<CredentialStore> credentials)
    : preferences_(std::move(preferences)), credentials_(std::move(credentials)) {}

bool SavedSettings::isSecret(const QString& key) {
    return key == QLatin1String(settings_keys::kPassword) || key == QLatin1String(settings_keys::kToken);
}

QCoro::Task<SettingsResult<std::optional<QString>>> SavedSettings::getString(QString key) {
    if (isSecret(key)) {
        co_return co_await readSecret(std::move(key));
    }
    auto text = typedPreference<std::string>(preferences_, key, &Json::is_string);
    if (!text) {
        co_return std::unexpected(text.error());
    }
    if (!text->has_value()) {
        co_return std::optional<QString>{};
    }
    co_return std::optional<QString>{QString::fromStdString(**text)};
}

QCoro::Task<SettingsResult<std::optional<QString>>> SavedSettings::readSecret(QString key) {
    auto stored = co_await credentials_->read(key);
    // A store that cannot be read is treated as having no value.
    if (stored && stored->has_value()) {
        co_return *stored;
    }
    // A value left in the preference file by an earlier installation: use it and move it over.
    auto left = preferences_.read(key);
    if (!left || !left->has_value() || !(*left)->is_string()) {
        co_return std::optional<QString>{};
    }
    const QString value = QString::fromStdString((*left)->get<std::string>());
    // Only a value safely in the credential store may leave the file; otherwise it would be lost.
    if (auto moved = co_await credentials_->write(key, value); moved) {
        preferences_.remove(key);
    }
    co_return std::optional<QString>{value};
}

QCoro::Task<SettingsResult<void>> SavedSettings::setString(QString key, QString value) {
    if (isSecret(key)) {
        auto stored = co_await credentials_->write(key, std::move(value));
        if (!stored) {
            co_return stored;
        }
        // A copy left by an earlier installation would outlive the new value and come back
        // whenever the credential store cannot be read.
        co_return preferences_.remove(key);
    }
    co_return preferences_.write(key, toUtf8(value));
}

QCoro::Task<SettingsResult<std::optional<bool>>> SavedSettings::getBool(QString key) {
    co_return typedPreference<bool>(preferences_, key, &Json::is_boolean);
}

QCoro::Task<SettingsResult<void>> SavedSettings::setBool(QString key, bool value) {
    co_return preferences_.write(key, value);
}

QCoro::Task<SettingsResult<std::optional<qint64>>> SavedSettings::getInt(QString key) {
    co_return typedPreference<qint64>(preferences_, key, &Json::is_number_integer);
}

QCoro::Task<SettingsResult<void>> SavedSettings::setInt(QString key, qint64 value) {
    co_return preferences_.write(key, value);
}

QCoro::Task<SettingsResult<void>> SavedSettings::remove(QString key) {
    if (isSecret(key)) {
        auto removed = co_await credentials_->remove(key);
        // The file may still hold a copy from an earlier installation; it goes too, whatever the
        // store said.
        auto fromFile = preferences_.remove(key);
        if (!removed) {
            co_return removed;
        }
        co_return fromFile;
    }
    co_return preferences_.remove(key);
}

}  // namespace halvane::ui
