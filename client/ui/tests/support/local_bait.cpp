/*
 * Builds a named pipe and a plain file in a temporary folder and watches the folder for openings
 * with inotify. It also starts a watchdog thread that frees a stuck pipe reader after the limit,
 * unless the destructor stops it first. opened() drains the event queue, so each call reports only
 * the openings since the last call.
 */
#include "local_bait.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <array>

namespace halvane::ui::testing {

LocalBait::LocalBait(std::chrono::milliseconds limit) {
    const QByteArray pipe = QFile::encodeName(folder_.filePath(QStringLiteral("pipe")));
    mkfifo(pipe.constData(), 0600);
    QFile file(folder_.filePath(QStringLiteral("file")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write("body { color: red }");
    }
    // Non-blocking, so opened() can read until the queue is empty without waiting for a new event.
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch_, QFile::encodeName(folder_.path()).constData(), IN_OPEN);
    watchdog_ = std::jthread([this, limit](std::stop_token stop) { freeStuckReader(stop, limit); });
}

LocalBait::~LocalBait() {
    watchdog_.request_stop();
    watchdog_.join();
    if (watch_ >= 0) {
        close(watch_);
    }
}

QString LocalBait::pipeUrl() const { return QUrl::fromLocalFile(folder_.filePath(QStringLiteral("pipe"))).toString(); }

QString LocalBait::fileUrl() const { return QUrl::fromLocalFile(folder_.filePath(QStringLiteral("file"))).toString(); }

QStringList LocalBait::opened() {
    QStringList names;
    alignas(inotify_event) std::array<char, 4096> buffer;
    ssize_t length = 0;
    // read returns -1 with EAGAIN once no events are queued, which ends the loop; one read may
    // hold several events of different lengths.
    while ((length = read(watch_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            const QString name = event->len > 0 ? QString::fromUtf8(event->name) : QString();
            if (name == QLatin1String("pipe") || name == QLatin1String("file")) {
                names.append(name);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

void LocalBait::freeStuckReader(std::stop_token stop, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate never holds, so the wait ends only when the limit passes or the destructor
    // requests a stop.
    stopped_.wait_for(lock, stop, limit, [] { return false; });
    if (stop.stop_requested()) {
        return;
    }
    // Opening for writing ends a reader's wait, and closing again gives it the end of the data;
    // a plain file in the pipe's place keeps later readers from waiting.
    const QByteArray pipe = QFile::encodeName(folder_.filePath(QStringLiteral("pipe")));
    const int writer = open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        close(writer);
    }
    const QByteArray plain = QFile::encodeName(folder_.filePath(QStringLiteral("plain")));
    const int created = open(plain.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (created >= 0) {
        close(created);
        // rename replaces the pipe in one step, so a later open finds an empty plain file and
        // reads end-of-file at once.
        rename(plain.constData(), pipe.constData());
    }
}

}  // namespace halvane::ui::testing
