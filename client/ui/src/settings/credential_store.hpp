#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "settings/settings_result.hpp"

namespace halvane::ui {

// The per-user credential store that keeps the two secrets, one entry per key, readable only by
// the signed-in user. An entry that does not exist reads as absent, not as a failure.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<SettingsResult<std::optional<QString>>> read(QString key) = 0;
    virtual QCoro::Task<SettingsResult<void>> write(QString key, QString value) = 0;
    virtual QCoro::Task<SettingsResult<void>> remove(QString key) = 0;
};

}  // namespace halvane::ui
