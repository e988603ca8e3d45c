/*
 * Runs the lazy deadline watch and its stop: the loop rests on the wakeup while no deadline is
 * set, otherwise sleeps on the timer to that deadline and fires a terminal cancellation only once
 * it has truly passed.
 */
#include "cstp/write_deadline.hpp"

#include "io/cancellation.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>

namespace halvane::engine {

WriteDeadline::WriteDeadline(asio::any_io_executor executor, Clock::duration timeout)
    : timer_(executor), timeout_(timeout), wake_(executor)
{
}

asio::awaitable<void> WriteDeadline::watch()
{
    co_await asio::this_coro::throw_if_cancelled(false);
    while (!stopped_) {
        // A stop of the task that came between two waits reached neither of them.
        if (auto go_on = co_await not_cancelled(); !go_on) {
            co_return;
        }
        if (!deadline_) {
            co_await wake_.wait();
            continue;
        }
        timer_.expires_at(*deadline_);
        co_await timer_.async_wait(asio::as_tuple(asio::use_awaitable));
        // A start() during the sleep moved the deadline later, so this wake is not an expiry; the
        // loop sleeps again toward the new deadline.
        if (deadline_ && Clock::now() >= *deadline_) {
            deadline_.reset();
            expired_ = true;
            expiry_.emit(asio::cancellation_type::terminal);
        }
    }
}

void WriteDeadline::stop()
{
    stopped_ = true;
    timer_.cancel();
    wake_.notify();
}

}  // namespace halvane::engine
