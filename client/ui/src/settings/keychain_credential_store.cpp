#include "settings/keychain_credential_store.hpp"

#include <coroutine>
#include <qt6keychain/keychain.h>

namespace halvane::ui {

namespace {

// A new job that deletes itself once the desktop has answered, and never earlier: the Secret
// Service backend hands the job to the desktop's library, which calls back into it whenever the
// answer comes and cannot call the request off. Nothing else ever deletes a job.
template <typename JobType>
JobType& selfDeletingJob(const QString& service, const QString& key) {
    auto* job = new JobType(service);
    job->setAutoDelete(true);
    job->setKey(key);
    return *job;
}

// Starts `job` and resumes the caller inside the job's answer, where the job is still whole, as
// long as `answers` lives.
class Answered {
public:
    Answered(QKeychain::Job& job, QObject& answers) : job_(job), answers_(answers) {}
    ~Answered() { QObject::disconnect(connection_); }
    // Moved only before it suspends, as the caller's promise hands it on.
    Answered(Answered&&) = default;
    Answered& operator=(Answered&&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        connection_ = QObject::connect(&job_, &QKeychain::Job::finished, &answers_, [caller] { caller.resume(); });
        job_.start();
    }
    void await_resume() const noexcept {}

private:
    QKeychain::Job& job_;
    QObject& answers_;
    QMetaObject::Connection connection_;
};

QString failureText(const QKeychain::Job& job) {
    return QStringLiteral("credential store: %1 (error %2)").arg(job.errorString()).arg(int(job.error()));
}

}  // namespace

QCoro::Task<SettingsResult<std::optional<QString>>> KeychainCredentialStore::read(QString key) {
    auto& job = selfDeletingJob<QKeychain::ReadPasswordJob>(service_, key);
    co_await Answered(job, answers_);
    if (job.error() == QKeychain::EntryNotFound) {
        co_return std::optional<QString>{};
    }
    if (job.error() != QKeychain::NoError) {
        co_return std::unexpected(failureText(job));
    }
    co_return std::optional<QString>{job.textData()};
}

QCoro::Task<SettingsResult<void>> KeychainCredentialStore::write(QString key, QString value) {
    auto& job = selfDeletingJob<QKeychain::WritePasswordJob>(service_, key);
    job.setTextData(value);
    co_await Answered(job, answers_);
    if (job.error() != QKeychain::NoError) {
        co_return std::unexpected(failureText(job));
    }
    co_return SettingsResult<void>{};
}

QCoro::Task<SettingsResult<void>> KeychainCredentialStore::remove(QString key) {
    auto& job = selfDeletingJob<QKeychain::DeletePasswordJob>(service_, key);
    co_await Answered(job, answers_);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        co_return std::unexpected(failureText(job));
    }
    co_return SettingsResult<void>{};
}

}  // namespace halvane::ui
