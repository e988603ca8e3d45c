#include "memory_adapter.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>

namespace halvane::engine::test {

MemoryAdapter::MemoryAdapter(asio::any_io_executor executor)
    : input_signal_(executor, asio::steady_timer::time_point::max())
{
}

void MemoryAdapter::feed(std::string_view chunk)
{
    chunks_.emplace_back(chunk);
    input_signal_.cancel();
}

void MemoryAdapter::close()
{
    read_end_ = boost::system::error_code{};
    input_signal_.cancel();
}

void MemoryAdapter::fail_reads(boost::system::error_code error)
{
    read_end_ = error;
    input_signal_.cancel();
}

asio::awaitable<IoResult<void>> MemoryAdapter::wait_for_input()
{
    input_signal_.expires_at(asio::steady_timer::time_point::max());
    co_await input_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) {
        co_return std::unexpected(asio::error::operation_aborted);
    }
    co_return IoResult<void>{};
}

asio::awaitable<IoResult<std::size_t>> MemoryAdapter::read_packet(asio::mutable_buffer into)
{
    while (chunks_.empty()) {
        if (read_end_) {
            if (*read_end_) {
                co_return std::unexpected(*read_end_);
            }
            co_return 0;
        }
        if (auto woken = co_await wait_for_input(); !woken) {
            co_return std::unexpected(woken.error());
        }
    }
    auto& chunk = chunks_.front();
    const auto n = std::min(chunk.size(), into.size());
    std::memcpy(into.data(), chunk.data(), n);
    chunk.erase(0, n);
    if (chunk.empty()) {
        chunks_.pop_front();
    }
    ++reads_;
    co_return n;
}

IoResult<void> MemoryAdapter::write_packet(asio::const_buffer packet)
{
    if (write_error_) {
        return std::unexpected(*write_error_);
    }
    packets_.emplace_back(static_cast<const char*>(packet.data()), packet.size());
    return {};
}

}  // namespace halvane::engine::test
