#pragma once

#include <QMap>

#include "settings/credential_store.hpp"

namespace halvane::ui::testing {

// A credential store in memory, for tests that are not about the real store. `unavailable` makes
// every call fail as a store without a service would; `unreadable` fails only the reads.
class MemoryCredentialStore : public CredentialStore {
public:
    QMap<QString, QString> entries;
    bool unavailable = false;
    bool unreadable = false;

    QCoro::Task<SettingsResult<std::optional<QString>>> read(QString key) override {
        if (unavailable || unreadable) {
            co_return std::unexpected(QStringLiteral("no credential store"));
        }
        co_return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
    }

    QCoro::Task<SettingsResult<void>> write(QString key, QString value) override {
        if (unavailable) {
            co_return std::unexpected(QStringLiteral("no credential store"));
        }
        entries.insert(key, value);
        co_return SettingsResult<void>{};
    }

    QCoro::Task<SettingsResult<void>> remove(QString key) override {
        if (unavailable) {
            co_return std::unexpected(QStringLiteral("no credential store"));
        }
        entries.remove(key);
        co_return SettingsResult<void>{};
    }
};

}  // namespace halvane::ui::testing
