#pragma once

#include "cstp/wakeup.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <optional>

namespace halvane::engine {

namespace asio = boost::asio;

// Bounds the pump's writes and flushes, one at a time, by the write time-out. Frames go out at packet
// rate, so rather than arming and cancelling a timer around every operation (a system call each
// time), the deadline of the operation under way is kept in a variable and one watch checks it
// lazily: it sleeps until the deadline it last saw, then sleeps on until the current one, and rests
// while no operation is under way. Steady traffic costs one timer expiry per time-out period.
class WriteDeadline {
public:
    using Clock = std::chrono::steady_clock;

    WriteDeadline(asio::any_io_executor executor, Clock::duration timeout);

    // Where the bounded operations hear of an expired deadline: a terminal cancellation.
    asio::cancellation_slot slot() { return expiry_.slot(); }

    // An operation starts now and has to end within the time-out.
    void start()
    {
        deadline_ = Clock::now() + timeout_;
        wake_.notify();
    }

    // The operation has ended; true when its deadline passed first and it was cancelled.
    bool finish()
    {
        deadline_.reset();
        const bool expired = expired_;
        expired_ = false;
        return expired;
    }

    // The watch; runs on the operations' executor until stop().
    asio::awaitable<void> watch();
    void stop();

private:
    asio::steady_timer timer_;
    Clock::duration timeout_;
    // The deadline of the operation under way, if one is.
    std::optional<Clock::time_point> deadline_;
    bool expired_ = false;
    bool stopped_ = false;
    Wakeup wake_;
    asio::cancellation_signal expiry_;
};

}  // namespace halvane::engine
