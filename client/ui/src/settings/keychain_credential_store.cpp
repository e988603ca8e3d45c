#include "settings/keychain_credential_store.hpp"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace halvane::ui {

namespace {

// One call's job. The store may already have ended it, together with the store itself; the call
// then never resumes and this handle is never destroyed, but it checks all the same.
template <typename JobType>
class JobHandle {
public:
    JobHandle(const QString& service, const QString& key, QObject& parent) : job_(new JobType(service, &parent)) {
        job_->setAutoDelete(false);
        job_->setKey(key);
    }
    ~JobHandle() {
        if (job_) {
            job_->deleteLater();
        }
    }
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;

    JobType& operator*() const { return *job_; }
    JobType* operator->() const { return job_; }

private:
    QPointer<JobType> job_;
};

QCoro::Task<void> run(QKeychain::Job& job) {
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

QString failureText(const QKeychain::Job& job) {
    return QStringLiteral("credential store: %1 (error %2)").arg(job.errorString()).arg(int(job.error()));
}

}  // namespace

QCoro::Task<SettingsResult<std::optional<QString>>> KeychainCredentialStore::read(QString key) {
    JobHandle<QKeychain::ReadPasswordJob> job(service_, key, jobs_);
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
    JobHandle<QKeychain::WritePasswordJob> job(service_, key, jobs_);
    job->setTextData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError) {
        co_return std::unexpected(failureText(*job));
    }
    co_return SettingsResult<void>{};
}

QCoro::Task<SettingsResult<void>> KeychainCredentialStore::remove(QString key) {
    JobHandle<QKeychain::DeletePasswordJob> job(service_, key, jobs_);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        co_return std::unexpected(failureText(*job));
    }
    co_return SettingsResult<void>{};
}

}  // namespace halvane::ui
