#include "memory_gateway_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>

namespace halvane::engine::test {

MemoryGatewayStream::MemoryGatewayStream(asio::any_io_executor executor)
    : executor_(executor), input_signal_(executor, asio::steady_timer::time_point::max())
{
}

void MemoryGatewayStream::feed(std::string_view chunk)
{
    chunks_.emplace_back(chunk);
    input_signal_.cancel();
}

void MemoryGatewayStream::close()
{
    read_end_ = asio::error::eof;
    input_signal_.cancel();
}

void MemoryGatewayStream::fail_reads(boost::system::error_code error)
{
    read_end_ = error;
    input_signal_.cancel();
}

asio::awaitable<IoResult<void>> MemoryGatewayStream::wait_for_input()
{
    input_signal_.expires_at(asio::steady_timer::time_point::max());
    co_await input_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) {
        co_return std::unexpected(asio::error::operation_aborted);
    }
    co_return IoResult<void>{};
}

asio::awaitable<IoResult<void>> MemoryGatewayStream::hang()
{
    asio::steady_timer never(executor_, asio::steady_timer::time_point::max());
    co_await never.async_wait(asio::as_tuple(asio::use_awaitable));
    co_return std::unexpected(asio::error::operation_aborted);
}

asio::awaitable<IoResult<std::size_t>> MemoryGatewayStream::read_some(asio::mutable_buffer into)
{
    while (chunks_.empty()) {
        if (read_end_) {
            co_return std::unexpected(*read_end_);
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

asio::awaitable<IoResult<void>> MemoryGatewayStream::write_all(asio::const_buffer bytes)
{
    if (hang_writes_) {
        co_return co_await hang();
    }
    if (write_error_) {
        co_return std::unexpected(*write_error_);
    }
    written_.append(static_cast<const char*>(bytes.data()), bytes.size());
    co_return IoResult<void>{};
}

asio::awaitable<IoResult<void>> MemoryGatewayStream::flush()
{
    if (hang_flush_) {
        co_return co_await hang();
    }
    if (flush_error_) {
        co_return std::unexpected(*flush_error_);
    }
    ++flushes_;
    co_return IoResult<void>{};
}

}  // namespace halvane::engine::test
