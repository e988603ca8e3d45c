#pragma once

#include "adapter/adapter.hpp"

#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <vector>

namespace halvane::bench {

namespace asio = boost::asio;

// An adapter without a system behind it. As a source it hands out the same IPv4 packet on every read
// at once (so a packet is always waiting), copying it into the reader's area as the system's read would; otherwise its reads wait
// until they are cancelled. It counts the packets written into it in `packets_written`, which
// outlives it.
class SyntheticAdapter final : public engine::Adapter {
public:
    SyntheticAdapter(asio::any_io_executor executor, std::size_t packet_size, bool is_source,
                     std::uint64_t& packets_written);

    asio::awaitable<engine::IoResult<std::size_t>> read_packet(asio::mutable_buffer into) override;
    engine::IoResult<std::size_t> try_read_packet(asio::mutable_buffer into) override;
    engine::IoResult<engine::PacketWrite> write_packet(asio::const_buffer packet) override;

private:
    asio::steady_timer idle_;
    std::vector<std::uint8_t> packet_;
    bool is_source_;
    std::uint64_t& packets_written_;
};

// An IPv4 packet of `size` bytes (at least 20).
std::vector<std::uint8_t> ipv4_packet(std::size_t size);

}  // namespace halvane::bench
