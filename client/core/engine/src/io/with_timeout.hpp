#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>

namespace halvane::engine {

namespace asio = boost::asio;

// Awaits `operation` for at most `limit`: its result, or nothing when the limit passed first (the
// operation is then cancelled, which the gateway stream's operations honour). Also nothing when the
// awaiting coroutine is cancelled while it waits.
template <class T>
asio::awaitable<std::optional<T>> with_timeout(asio::steady_timer::duration limit, asio::awaitable<T> operation)
{
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    // The timer's completion is taken as a value: a timer that loses the race is cancelled, and an
    // exception for that would be thrown and dropped on every single read.
    auto outcome = co_await (std::move(operation) || timer.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (outcome.index() == 0) {
        co_return std::move(std::get<0>(outcome));
    }
    co_return std::nullopt;
}

}  // namespace halvane::engine
