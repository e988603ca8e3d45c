#include "control/cancellation_token.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace halvane::engine {

void CancellationToken::cancel()
{
    // Wakers run under the lock: a waiter that is being torn down on its own thread removes its
    // waker under the same lock, so a waker never posts to a runtime that has already gone.
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    for (auto& [id, waker] : wakers_) {
        waker();
    }
    wakers_.clear();
}

bool CancellationToken::is_cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::optional<std::uint64_t> CancellationToken::add_waker(Waker waker)
{
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        return std::nullopt;
    }
    const auto id = next_id_++;
    wakers_.emplace(id, std::move(waker));
    return id;
}

void CancellationToken::remove_waker(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    wakers_.erase(id);
}

asio::awaitable<void> CancellationToken::wait()
{
    auto executor = co_await asio::this_coro::executor;
    // The timer never expires by itself; cancelling it is the wake-up. It is only touched on the
    // waiter's own executor.
    auto timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
    const auto id = add_waker([timer, executor] { asio::post(executor, [timer] { timer->cancel(); }); });
    if (!id) {
        co_return;
    }
    struct Unregister {
        CancellationToken& token;
        std::uint64_t id;
        ~Unregister() { token.remove_waker(id); }
    } unregister{*this, *id};
    co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
}

}  // namespace halvane::engine
