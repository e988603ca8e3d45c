/*
 * Tests CancellationToken waits run as coroutines on an io_context. A wait on a token already
 * cancelled finishes at once. A cancel from another thread resumes every parked waiter. A waiter
 * destroyed along with its io_context does not stop a later cancel from working.
 */
#include "control/cancellation_token.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace halvane::engine {
namespace {

TEST(CancellationToken, WaitOnCancelledTokenEndsAtOnce)
{
    asio::io_context io;
    auto token = CancellationToken::make();
    token->cancel();
    bool woke = false;
    // The coroutine only starts inside io.run(), after cancel, so the wait sees a token that is
    // already cancelled.
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        co_await token->wait();
        woke = true;
    }, asio::detached);
    io.run();
    EXPECT_TRUE(woke);
}

TEST(CancellationToken, CancelFromAnotherThreadWakesEveryWaiter)
{
    asio::io_context io;
    // The work guard keeps run() from returning while all three waiters are parked; the third
    // waiter to wake resets it so run() can end.
    auto work = asio::make_work_guard(io);
    auto token = CancellationToken::make();
    int woke = 0;
    for (int i = 0; i < 3; ++i) {
        asio::co_spawn(io, [&]() -> asio::awaitable<void> {
            co_await token->wait();
            if (token->is_cancelled() && ++woke == 3) {
                work.reset();
            }
        }, asio::detached);
    }
    // Once nothing is left to run, all three wait.
    io.poll();
    ASSERT_EQ(woke, 0);
    std::thread canceller([&] {
        token->cancel();
        // A second cancel must be accepted; each waiter still resumes once, so woke ends at 3.
        token->cancel();
    });
    io.run();
    canceller.join();
    EXPECT_EQ(woke, 3);
}

TEST(CancellationToken, DroppedWaiterLeavesNothingToWake)
{
    auto token = CancellationToken::make();
    {
        asio::io_context io;
        asio::co_spawn(io, [&]() -> asio::awaitable<void> { co_await token->wait(); }, asio::detached);
        io.run_one();  // the waiter is now parked; destroying the runtime destroys it
    }
    token->cancel();  // must not touch the runtime that is gone
    EXPECT_TRUE(token->is_cancelled());
}

}  // namespace
}  // namespace halvane::engine
