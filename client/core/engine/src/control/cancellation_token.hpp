#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>

namespace halvane::engine {

namespace asio = boost::asio;

// The stop signal of one connection run: cancelled at most once, from any thread (the control
// service's worker that handles a disconnect), and awaited by the run's packet pump on the engine
// thread.
class CancellationToken {
public:
    static std::shared_ptr<CancellationToken> make() { return std::make_shared<CancellationToken>(); }

    // Sets the mark and wakes every waiter. Later calls change nothing.
    void cancel();

    [[nodiscard]] bool is_cancelled() const;

    // Completes once the token is cancelled, at once when it already is. It also completes when the
    // awaiting coroutine is itself cancelled, so callers look at is_cancelled() afterwards.
    asio::awaitable<void> wait();

private:
    using Waker = std::function<void()>;

    // Registers a waker, or returns nothing when the token is already cancelled.
    std::optional<std::uint64_t> add_waker(Waker waker);
    void remove_waker(std::uint64_t id);

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::uint64_t next_id_ = 0;
    std::map<std::uint64_t, Waker> wakers_;
};

using SharedCancellationToken = std::shared_ptr<CancellationToken>;

}  // namespace halvane::engine
