#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>

namespace halvane::engine {

namespace asio = boost::asio;

// Hands the turn from one coroutine to another on the same single-threaded executor: wait() parks
// the caller until the next notify(). It keeps no memory of a notify() that found nobody waiting, so
// a waiter looks at the state it waits for before it waits; with one thread, nothing can change that
// state between the look and the wait. The pump hands over the turn once or twice per packet, so
// the parked coroutine is held as its concrete handler rather than through a timer or a type-erased
// handler.
class Wakeup {
public:
    explicit Wakeup(asio::any_io_executor executor) : executor_(std::move(executor)) {}
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // One waiter at a time; it ignores the cancellation of the awaiting coroutine.
    asio::awaitable<void> wait()
    {
        return asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
            [this](Waiter waiter) { waiter_.emplace(std::move(waiter)); }, asio::use_awaitable);
    }

    // Resumes the waiter, if there is one, from the executor's queue.
    void notify()
    {
        if (!waiter_) {
            return;
        }
        asio::post(executor_, [waiter = std::move(*waiter_)]() mutable { std::move(waiter)(); });
        waiter_.reset();
    }

private:
    using Waiter = asio::async_result<asio::use_awaitable_t<>, void()>::handler_type;

    asio::any_io_executor executor_;
    std::optional<Waiter> waiter_;
};

}  // namespace halvane::engine
