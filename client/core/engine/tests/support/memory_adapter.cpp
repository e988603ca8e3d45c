/*
 * Implements the Adapter by handing reads and the read-side ending to a ChunkFeed. Each written
 * packet is recorded as a string, unless a refusal error is set, which then refuses every later
 * write.
 */
#include "memory_adapter.hpp"

namespace halvane::engine::test {

MemoryAdapter::MemoryAdapter(asio::any_io_executor executor) : input_(executor) {}

void MemoryAdapter::feed(std::string_view chunk) { input_.feed(chunk); }

// An empty error code is the success case, so reads end with 0.
void MemoryAdapter::close() { input_.end({}); }

void MemoryAdapter::fail_reads(boost::system::error_code error) { input_.end(error); }

asio::awaitable<IoResult<std::size_t>> MemoryAdapter::read_packet(asio::mutable_buffer into)
{
    return input_.read(into);
}

IoResult<std::size_t> MemoryAdapter::try_read_packet(asio::mutable_buffer into) { return input_.try_read(into); }

IoResult<PacketWrite> MemoryAdapter::write_packet(asio::const_buffer packet)
{
    if (write_error_) {
        return std::unexpected(*write_error_);
    }
    packets_.emplace_back(static_cast<const char*>(packet.data()), packet.size());
    return PacketWrite::delivered;
}

}  // namespace halvane::engine::test
