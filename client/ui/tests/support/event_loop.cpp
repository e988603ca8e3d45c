/*
 * Blocks the caller while Qt's event loop keeps running, by waiting on coroutine timers.
 */
#include "event_loop.hpp"

#include <QCoroTimer>
#include <QElapsedTimer>

namespace halvane::ui::testing {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is checked every 10 ms, and it is checked once even when the limit is 0.
    while (!condition()) {
        if (elapsed.elapsed() >= limit.count()) {
            return false;
        }
        QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
    }
    return true;
}

void runEventsFor(std::chrono::milliseconds duration) { QCoro::waitFor(QCoro::sleepFor(duration)); }

}  // namespace halvane::ui::testing
