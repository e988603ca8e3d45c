#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>

namespace halvane::engine {

namespace asio = boost::asio;

// Hands the turn from one coroutine to another on the same single-threaded executor: wait() parks
// the caller until the next notify(), which resumes it at once, on the notifier's stack. It keeps no
// memory of a notify() that found nobody waiting, so a waiter looks at the state it waits for before
// it waits, and a notifier expects that state to have changed when notify() returns; with one thread,
// nothing else can change it in between.
//
// The pump hands over the turn once or twice per packet. Resuming in place instead of through the
// executor's queue saves a pass through the queue (and its poll of the reactor) each time, and the
// parked coroutine is held as its concrete handler rather than through a timer or a type-erased one.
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

    // Resumes the waiter, if there is one; in place when called on the executor's thread.
    void notify()
    {
        if (!waiter_) {
            return;
        }
        auto waiter = std::move(*waiter_);
        waiter_.reset();
        asio::dispatch(executor_, std::move(waiter));
    }

private:
    using Waiter = asio::async_result<asio::use_awaitable_t<>, void()>::handler_type;

    asio::any_io_executor executor_;
    std::optional<Waiter> waiter_;
};

}  // namespace halvane::engine
