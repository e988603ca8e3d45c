/*
 * Queues fed chunks and hands them out one read at a time. A timer set never to expire serves as
 * the wake-up signal, and feed and end fire it by cancelling it. read suspends until a chunk or
 * the end is queued, then delivers through try_read, so both paths follow one delivery rule.
 */
#include "chunk_feed.hpp"

#include "io/cancellation.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>

namespace halvane::engine::test {

ChunkFeed::ChunkFeed(asio::any_io_executor executor) : input_signal_(executor, asio::steady_timer::time_point::max()) {}

void ChunkFeed::feed(std::string_view chunk)
{
    chunks_.emplace_back(chunk);
    input_signal_.cancel();
}

void ChunkFeed::end(boost::system::error_code how)
{
    end_ = how;
    input_signal_.cancel();
}

asio::awaitable<IoResult<std::size_t>> ChunkFeed::read(asio::mutable_buffer into)
{
    while (chunks_.empty() && !end_) {
        input_signal_.expires_at(asio::steady_timer::time_point::max());
        co_await input_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
        if (auto go_on = co_await not_cancelled(); !go_on) {
            co_return std::unexpected(go_on.error());
        }
    }
    co_return try_read(into);
}

IoResult<std::size_t> ChunkFeed::try_read(asio::mutable_buffer into)
{
    if (chunks_.empty()) {
        if (!end_) {
            return std::unexpected(asio::error::would_block);
        }
        if (*end_) {
            return std::unexpected(*end_);
        }
        return 0;
    }
    auto& chunk = chunks_.front();
    // A 10-byte chunk read into 4-byte areas gives 4, then 4, then 2, and is dropped only after
    // the last of these, so no read ever spans two chunks.
    const auto n = std::min(chunk.size(), into.size());
    std::memcpy(into.data(), chunk.data(), n);
    chunk.erase(0, n);
    if (chunk.empty()) {
        chunks_.pop_front();
    }
    ++reads_;
    return n;
}

}  // namespace halvane::engine::test
