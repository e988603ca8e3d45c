#pragma once

#include <QObject>

#include "settings/credential_store.hpp"

namespace halvane::ui {

// The credential store on the desktop's Secret Service, through qtkeychain.
class KeychainCredentialStore final : public CredentialStore {
public:
    // `service` groups this program's entries (one per key) in the store.
    explicit KeychainCredentialStore(QString service) : service_(std::move(service)) {}

    QCoro::Task<SettingsResult<std::optional<QString>>> read(QString key) override;
    QCoro::Task<SettingsResult<void>> write(QString key, QString value) override;
    QCoro::Task<SettingsResult<void>> remove(QString key) override;

private:
    QString service_;
    // Carries each job's answer back to the call that waits for it, and ends with the store. A call
    // still waiting then never resumes: what awaited it (the settings that own this store, the
    // screens that read them) may be gone by the time the desktop answers. The job itself runs on
    // and deletes itself once answered.
    QObject answers_;
};

}  // namespace halvane::ui
