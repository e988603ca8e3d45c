#pragma once

#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace halvane::ui::testing {

// Local files that server text must never make the user interface read: a named pipe (a reader
// would wait for a writer for ever) and a plain file, in a folder of their own that is watched
// for every opening. Once `limit` has passed, a reader stuck on the pipe is set free and the pipe
// becomes an empty plain file, so that a test of faulty code fails instead of hanging.
class LocalBait {
public:
    explicit LocalBait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    ~LocalBait();
    LocalBait(const LocalBait&) = delete;
    LocalBait& operator=(const LocalBait&) = delete;

    // file:// addresses of the two files.
    QString pipeUrl() const;
    QString fileUrl() const;
    // The names of the files opened so far, in order ("pipe", "file").
    QStringList opened();

private:
    void freeStuckReader(std::stop_token stop, std::chrono::milliseconds limit);

    QTemporaryDir folder_;
    int watch_ = -1;
    std::mutex mutex_;
    std::condition_variable_any stopped_;
    std::jthread watchdog_;
};

}  // namespace halvane::ui::testing
