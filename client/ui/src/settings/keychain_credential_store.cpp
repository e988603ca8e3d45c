#include "settings/keychain_credential_store.hpp"

#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace halvane::ui {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename JobType>
using JobHandle = std::unique_ptr<JobType, DeleteLater>;

template <typename JobType>
JobHandle<JobType> makeJob(const QString& service, const QString& key) {
    JobHandle<JobType> job(new JobType(service));
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> run(QKeychain::Job& job) {
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

QString failureText(const QKeychain::Job& job) {
    return QStringLiteral("credential store: %1 (error %2)").arg(job.errorString()).arg(int(job.error()));
}

}  // namespace

QCoro::Task<SettingsResult<std::optional<QString>>> KeychainCredentialStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::optional<QString>{};
    }
    if (job->error() != QKeychain::NoError) {
        co_return std::unexpected(failureText(*job));
    }
    co_return std::optional<QString>{job->textData()};
}

QCoro::Task<SettingsResult<void>> KeychainCredentialStore::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError) {
        co_return std::unexpected(failureText(*job));
    }
    co_return SettingsResult<void>{};
}

QCoro::Task<SettingsResult<void>> KeychainCredentialStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        co_return std::unexpected(failureText(*job));
    }
    co_return SettingsResult<void>{};
}

}  // namespace halvane::ui
