#pragma once

#include "io/io_result.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::engine::test {

namespace asio = boost::asio;

// Bytes a test hands to a reader chunk by chunk: each fed chunk is delivered by a read of its own
// (split further when the reader's area is smaller), so the test decides exactly where reads split.
// Single-threaded: use it on its executor only.
class ChunkFeed {
public:
    explicit ChunkFeed(asio::any_io_executor executor);

    void feed(std::string_view chunk);
    // After the queued chunks, reads give 0 when `how` is success, else fail with it.
    void end(boost::system::error_code how);

    // Waits for a chunk, the end, or the cancellation of the awaiting coroutine.
    asio::awaitable<IoResult<std::size_t>> read(asio::mutable_buffer into);
    // Delivers a queued chunk or the end at once, as read does; asio::error::would_block when there
    // is neither.
    IoResult<std::size_t> try_read(asio::mutable_buffer into);

    [[nodiscard]] std::size_t reads() const { return reads_; }

private:
    asio::steady_timer input_signal_;
    std::deque<std::string> chunks_;
    std::optional<boost::system::error_code> end_;
    std::size_t reads_ = 0;
};

}  // namespace halvane::engine::test
