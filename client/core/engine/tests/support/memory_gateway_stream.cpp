/*
 * Implements a gateway stream in memory. Reads come from a ChunkFeed whose end is eof on close.
 * Writes are kept both as separate messages and as one joined string, and flushes are counted.
 * Writes and flushes can be made to fail or to hang, and hanging takes priority over the error.
 */
#include "memory_gateway_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>

namespace halvane::engine::test {

MemoryGatewayStream::MemoryGatewayStream(asio::any_io_executor executor)
    : executor_(executor), input_(executor)
{
}

void MemoryGatewayStream::feed(std::string_view chunk) { input_.feed(chunk); }

void MemoryGatewayStream::close() { input_.end(asio::error::eof); }

void MemoryGatewayStream::fail_reads(boost::system::error_code error) { input_.end(error); }

asio::awaitable<IoResult<void>> MemoryGatewayStream::hang()
{
    // The timer never expires, so the wait ends only when the awaiting coroutine is cancelled. The
    // write or flush then reports operation_aborted.
    asio::steady_timer never(executor_, asio::steady_timer::time_point::max());
    co_await never.async_wait(asio::as_tuple(asio::use_awaitable));
    co_return std::unexpected(asio::error::operation_aborted);
}

asio::awaitable<IoResult<std::size_t>> MemoryGatewayStream::read_some(asio::mutable_buffer into)
{
    return input_.read(into);
}

asio::awaitable<IoResult<void>> MemoryGatewayStream::write_messages(std::span<const asio::const_buffer> messages)
{
    if (hang_writes_) {
        co_return co_await hang();
    }
    if (write_error_) {
        co_return std::unexpected(*write_error_);
    }
    for (const auto& message : messages) {
        messages_.emplace_back(static_cast<const char*>(message.data()), message.size());
        // written_ joins every message in order, so a test can check the byte stream however it
        // was split into calls.
        written_ += messages_.back();
    }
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
