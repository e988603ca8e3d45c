#pragma once

#include "adapter/adapter.hpp"
#include "chunk_feed.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::engine::test {

// An in-memory virtual adapter for tests. Each fed chunk is delivered by a read of its own (split
// further when the reader's area is smaller), so a test decides exactly which bytes one read
// delivers; every packet written is kept in packets(). Reads can be made to end or fail and writes to
// be refused. Single-threaded: use it on its executor only.
class MemoryAdapter final : public Adapter {
public:
    explicit MemoryAdapter(asio::any_io_executor executor);

    // Queues one chunk (not empty: a read of 0 bytes means the end) for a later read.
    void feed(std::string_view chunk);
    // After the queued chunks, reads give 0: the packet exchange has ended.
    void close();
    // After the queued chunks, reads fail with `error`.
    void fail_reads(boost::system::error_code error);
    // Every later write is refused with `error`.
    void refuse_writes(boost::system::error_code error) { write_error_ = error; }

    [[nodiscard]] const std::vector<std::string>& packets() const { return packets_; }
    [[nodiscard]] std::size_t reads() const { return input_.reads(); }

    asio::awaitable<IoResult<std::size_t>> read_packet(asio::mutable_buffer into) override;
    IoResult<std::size_t> try_read_packet(asio::mutable_buffer into) override;
    IoResult<PacketWrite> write_packet(asio::const_buffer packet) override;

private:
    ChunkFeed input_;
    std::optional<boost::system::error_code> write_error_;
    std::vector<std::string> packets_;
};

}  // namespace halvane::engine::test
