#pragma once

#include "chunk_feed.hpp"
#include "io/gateway_stream.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::engine::test {

// An in-memory gateway for tests. Each fed chunk is delivered by a read of its own (split further
// when the reader's buffer is smaller), so a test decides exactly where reads split; everything the
// engine writes is kept in written(). Writes, flushes and reads can be made to fail or to hang until
// the awaiting coroutine is cancelled. Single-threaded: use it on its executor only.
class MemoryGatewayStream final : public GatewayStream {
public:
    explicit MemoryGatewayStream(asio::any_io_executor executor);

    // Queues one chunk for a later read.
    void feed(std::string_view chunk);
    // After the queued chunks, reads report the end of the stream.
    void close();
    // After the queued chunks, reads fail with `error`.
    void fail_reads(boost::system::error_code error);

    void fail_writes(boost::system::error_code error) { write_error_ = error; }
    void fail_flush(boost::system::error_code error) { flush_error_ = error; }
    void hang_writes(bool hang) { hang_writes_ = hang; }
    void hang_flush(bool hang) { hang_flush_ = hang; }

    [[nodiscard]] const std::string& written() const { return written_; }
    // Every message written, one by one: each stands for a TLS record.
    [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
    [[nodiscard]] std::size_t reads() const { return input_.reads(); }
    [[nodiscard]] std::size_t flushes() const { return flushes_; }

    asio::awaitable<IoResult<std::size_t>> read_some(asio::mutable_buffer into) override;
    asio::awaitable<IoResult<void>> write_messages(std::span<const asio::const_buffer> messages) override;
    asio::awaitable<IoResult<void>> flush() override;
    // Its reads owe the gateway nothing.
    [[nodiscard]] bool has_unsent_output() const override { return false; }

private:
    // Waits until the awaiting coroutine is cancelled.
    asio::awaitable<IoResult<void>> hang();

    asio::any_io_executor executor_;
    ChunkFeed input_;
    std::string written_;
    std::vector<std::string> messages_;
    std::optional<boost::system::error_code> write_error_;
    std::optional<boost::system::error_code> flush_error_;
    bool hang_writes_ = false;
    bool hang_flush_ = false;
    std::size_t flushes_ = 0;
};

}  // namespace halvane::engine::test
