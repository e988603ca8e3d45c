/*
 * Decides whether a saved login exists by reading the user name, then the password, from
 * SavedSettings; the first failed read's error is returned unchanged.
 */
#include "settings/saved_credentials.hpp"

#include "constants/settings_keys.hpp"

namespace halvane::ui {

QCoro::Task<SettingsResult<bool>> hasSavedCredentials(SavedSettings& settings) {
    auto username = co_await settings.getString(QString::fromLatin1(settings_keys::kUsername));
    if (!username) {
        co_return std::unexpected(username.error());
    }
    auto password = co_await settings.getString(QString::fromLatin1(settings_keys::kPassword));
    if (!password) {
        co_return std::unexpected(password.error());
    }
    // An absent value counts as empty, and only the name is trimmed.
    co_return !username->value_or(QString()).trimmed().isEmpty() && !password->value_or(QString()).isEmpty();
}

}  // namespace halvane::ui
