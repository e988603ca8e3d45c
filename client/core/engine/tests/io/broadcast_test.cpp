#include "io/broadcast.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace halvane::engine::test {
namespace {

// What reaches a waiter, all in one turn of the event loop: the waiter cannot run in between, so
// the order in which it hears of them is exactly this one.
enum class Turn { notify, notify_then_cancel, cancel_then_notify, cancel_before_the_wait };

class BroadcastInOneTurn : public testing::TestWithParam<Turn> {};

TEST_P(BroadcastInOneTurn, ACancelledWaiterReportsAbortedWhateverElseCame)
{
    asio::io_context io;
    Broadcast broadcast(io.get_executor());
    asio::cancellation_signal stop;
    std::optional<IoResult<void>> outcome;
    const auto turn = GetParam();

    // Like the stream's and the pump's loops, the waiter does not throw on cancellation.
    auto waiter = [&]() -> asio::awaitable<void> {
        co_await asio::this_coro::throw_if_cancelled(false);
        if (turn == Turn::cancel_before_the_wait) {
            co_await asio::post(io, asio::use_awaitable);
        }
        outcome = co_await broadcast.wait();
    };
    // Each handler runs within one turn; a cancellation from the runtime's own thread reaches the
    // waiter at once.
    asio::post(io, [&] { asio::co_spawn(io, waiter(), asio::bind_cancellation_slot(stop.slot(), asio::detached)); });
    asio::post(io, [&] {
        if (turn == Turn::cancel_before_the_wait) {
            // The waiter's yield has completed and waits in the queue to resume it.
            stop.emit(asio::cancellation_type::terminal);
            return;
        }
        ASSERT_FALSE(outcome);
        if (turn != Turn::cancel_then_notify) {
            broadcast.notify();
        }
        if (turn != Turn::notify) {
            stop.emit(asio::cancellation_type::terminal);
        }
        if (turn == Turn::cancel_then_notify) {
            broadcast.notify();
        }
    });
    io.poll();

    ASSERT_TRUE(outcome) << "the wait did not end";
    if (turn == Turn::notify) {
        EXPECT_TRUE(outcome->has_value());
    } else {
        EXPECT_EQ(*outcome, std::unexpected(boost::system::error_code(asio::error::operation_aborted)));
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, BroadcastInOneTurn,
                         testing::Values(Turn::notify, Turn::notify_then_cancel, Turn::cancel_then_notify,
                                         Turn::cancel_before_the_wait),
                         [](const auto& info) {
                             switch (info.param) {
                             case Turn::notify:
                                 return "Notified";
                             case Turn::notify_then_cancel:
                                 return "NotifiedThenCancelled";
                             case Turn::cancel_then_notify:
                                 return "CancelledThenNotified";
                             case Turn::cancel_before_the_wait:
                                 return "CancelledBeforeTheWait";
                             }
                             return "";
                         });

}  // namespace
}  // namespace halvane::engine::test
