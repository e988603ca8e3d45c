/*
 * Implements the benchmark's adapter. As a source, every read, waiting or not, copies one prebuilt
 * packet at once, so the pump never finds it empty. As a sink, its waiting read parks on a timer
 * until cancelled and its non-waiting read reports would_block. Every write only bumps a counter
 * the caller owns.
 */
#include "synthetic_adapter.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>

namespace halvane::bench {

std::vector<std::uint8_t> ipv4_packet(std::size_t size)
{
    std::vector<std::uint8_t> packet(size, 0x5a);
    packet[0] = 0x45;
    packet[1] = 0x00;
    // Bytes 2 and 3 hold the packet's size in network byte order, high byte first.
    packet[2] = static_cast<std::uint8_t>(size >> 8);
    packet[3] = static_cast<std::uint8_t>(size);
    return packet;
}

// The timer expires at the clock's maximum, so in practice a wait on it ends only by cancellation.
SyntheticAdapter::SyntheticAdapter(asio::any_io_executor executor, std::size_t packet_size, bool is_source,
                                   std::uint64_t& packets_written)
    : idle_(executor, asio::steady_timer::time_point::max()),
      packet_(ipv4_packet(packet_size)),
      is_source_(is_source),
      packets_written_(packets_written)
{
}

asio::awaitable<engine::IoResult<std::size_t>> SyntheticAdapter::read_packet(asio::mutable_buffer into)
{
    if (!is_source_) {
        // However the wait ends, the read reports operation_aborted.
        co_await idle_.async_wait(asio::as_tuple(asio::use_awaitable));
        co_return std::unexpected(asio::error::operation_aborted);
    }
    co_return try_read_packet(into);
}

engine::IoResult<std::size_t> SyntheticAdapter::try_read_packet(asio::mutable_buffer into)
{
    if (!is_source_) {
        return std::unexpected(asio::error::would_block);
    }
    // A reader's area smaller than the packet gets a truncated copy, and the returned size says
    // how much was copied.
    const auto size = std::min(into.size(), packet_.size());
    std::memcpy(into.data(), packet_.data(), size);
    return size;
}

engine::IoResult<engine::PacketWrite> SyntheticAdapter::write_packet(asio::const_buffer)
{
    ++packets_written_;
    return engine::PacketWrite::delivered;
}

}  // namespace halvane::bench
