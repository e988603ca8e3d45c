#pragma once

#include "io/io_result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>

namespace halvane::engine {

namespace asio = boost::asio;

// Succeeds unless the awaiting coroutine has been cancelled; then operation_aborted.
//
// A cancellation that comes while a coroutine sits between two operations (the first one's
// completion already queued) reaches no operation: it is only noted in the coroutine's cancellation
// state. A coroutine that does not throw on cancellation therefore looks here before each new wait,
// or that wait would outlive the time-out or the stop that fired.
inline asio::awaitable<IoResult<void>> not_cancelled()
{
    const auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) {
        co_return std::unexpected(boost::system::error_code(asio::error::operation_aborted));
    }
    co_return IoResult<void>{};
}

}  // namespace halvane::engine
