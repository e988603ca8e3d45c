#include "cstp/write_deadline.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

namespace halvane::engine {
namespace {

using namespace std::chrono_literals;

// An operation that takes `duration` unless the deadline cancels it first; true when it ran to its end.
asio::awaitable<bool> operation(WriteDeadline& deadline, std::chrono::milliseconds duration)
{
    asio::steady_timer work(co_await asio::this_coro::executor, duration);
    deadline.start();
    auto [error] = co_await work.async_wait(
        asio::bind_cancellation_slot(deadline.slot(), asio::as_tuple(asio::use_awaitable)));
    co_return !error;
}

// The deadline is checked lazily, by a timer that is re-armed only when it fires: operations that
// each end in time must never be cut off, however long a run of them lasts, whether they follow each
// other closely or after pauses longer than the time-out; one that overruns is cancelled.
TEST(WriteDeadline, CancelsOnlyTheOperationThatOverruns)
{
    asio::io_context io;
    WriteDeadline deadline(io.get_executor(), 100ms);
    asio::co_spawn(io, deadline.watch(), asio::detached);
    std::vector<bool> completed;
    std::vector<bool> expired;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        const auto run = [&](std::chrono::milliseconds duration) -> asio::awaitable<void> {
            completed.push_back(co_await operation(deadline, duration));
            expired.push_back(deadline.finish());
        };
        for (int i = 0; i < 30; ++i) {  // 30 x 10 ms: a few time-outs' worth of traffic
            co_await run(10ms);
        }
        asio::steady_timer pause(io, 250ms);
        co_await pause.async_wait(asio::use_awaitable);
        co_await run(10ms);
        co_await run(400ms);
        co_await run(10ms);
        deadline.stop();
    }, asio::detached);
    io.run_for(5s);

    std::vector<bool> expected_completed(33, true);
    expected_completed[31] = false;
    std::vector<bool> expected_expired(33, false);
    expected_expired[31] = true;
    EXPECT_EQ(completed, expected_completed);
    EXPECT_EQ(expired, expected_expired);
    EXPECT_TRUE(io.stopped()) << "the watch did not end after stop()";
}

}  // namespace
}  // namespace halvane::engine
