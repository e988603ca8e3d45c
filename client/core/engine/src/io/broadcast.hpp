#pragma once

#include "io/cancellation.hpp"
#include "io/io_result.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdint>

namespace halvane::engine {

namespace asio = boost::asio;

// Tells every coroutine that waits, on the same executor, that something it waits for has happened.
// A wait ends at the next notify(), or with operation_aborted when the awaiting coroutine is
// cancelled, so that a caller can bound it with a timer. Nothing is remembered for a later wait: a
// waiter looks at the state it waits for first, and waits only when it has to.
//
// A cancellation wins: also when it comes in the same turn as a notify(), in either order, and when
// it came before the wait began.
class Broadcast {
public:
    explicit Broadcast(const asio::any_io_executor& executor)
        : timer_(executor, asio::steady_timer::time_point::max())
    {
    }

    asio::awaitable<IoResult<void>> wait()
    {
        // The timer never expires: its wait ends by notify()'s cancel or the caller's, told apart by
        // the count.
        const auto before = notified_;
        if (auto go_on = co_await not_cancelled(); !go_on) {
            co_return go_on;
        }
        co_await timer_.async_wait(asio::as_tuple(asio::use_awaitable));
        if (auto go_on = co_await not_cancelled(); !go_on) {
            co_return go_on;
        }
        if (notified_ == before) {
            co_return std::unexpected(boost::system::error_code(asio::error::operation_aborted));
        }
        co_return IoResult<void>{};
    }

    void notify()
    {
        ++notified_;
        timer_.cancel();
    }

private:
    asio::steady_timer timer_;
    std::uint64_t notified_ = 0;
};

}  // namespace halvane::engine
