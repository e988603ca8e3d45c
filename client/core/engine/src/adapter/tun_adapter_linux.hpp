#pragma once

#include "adapter/adapter.hpp"
#include "adapter/tun_segments_linux.hpp"
#include "sink/engine_sink.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>

#include <string_view>

namespace halvane::engine {

// The virtual adapter on Linux: a TUN device from /dev/net/tun (IP packets without any header of
// the device's own) in the calling thread's network namespace. Creation gives it the settings'
// address (destination as its peer when it differs), netmask, MTU and, when enabled, the up state
// through rtnetlink, and hands the DNS servers to systemd-resolved; DNS servers left unset because no
// systemd-resolved runs are a debug record on `sink`. The device disappears when the adapter is
// destroyed.
//
// The device takes over checksums and TCP segmentation from the system (fewer, larger packets to
// read); each read hands out the packets a network card would have sent, none larger than the MTU.
//
// Reads and writes happen on the executor given at creation; the adapter must be used and
// destroyed there only.
class TunAdapter final : public Adapter {
public:
    static std::expected<std::unique_ptr<TunAdapter>, std::string> create(asio::any_io_executor executor,
                                                                         const AdapterSettings& settings,
                                                                         EngineSink& sink);

    // Reads one packet into `into`; a packet longer than `into` is cut to its size. Gives 0 once
    // the device has been removed from under the adapter. Cancellation as the interface says: the
    // read checks for it before it takes a packet from the device and awaits nothing between
    // taking one and completing.
    asio::awaitable<IoResult<std::size_t>> read_packet(asio::mutable_buffer into) override;
    IoResult<std::size_t> try_read_packet(asio::mutable_buffer into) override;

    // Gives asio::error::would_block when the device's queue is full (the packet is not taken). A
    // payload that begins no IPv4 or IPv6 packet is refused by the device with EINVAL; such a payload
    // is dropped, as the gateway may put anything into a data frame.
    IoResult<PacketWrite> write_packet(asio::const_buffer packet) override;
    // Consecutive segments of one TCP stream whose checksums verify go to the device as one packet
    // that the system takes in whole; a refusal of such a packet refuses all of its segments.
    WriteOutcome write_packets(std::span<const asio::const_buffer> packets) override;

    [[nodiscard]] int if_index() const { return if_index_; }

private:
    TunAdapter(asio::posix::stream_descriptor device, int if_index)
        : device_(std::move(device)), if_index_(if_index), read_area_(kOffloadHeaderSize + kLargestRead)
    {
    }

    // Writes an offload header and its packet, which the device takes whole or not at all.
    IoResult<PacketWrite> write_whole(std::span<const std::uint8_t> bytes);

    // The largest packet the system hands the device: a segmentation offload of up to 64 KiB.
    static constexpr std::size_t kLargestRead = 65535;

    asio::posix::stream_descriptor device_;
    int if_index_;
    // The last read from the device and the packets of it not yet taken.
    std::vector<std::uint8_t> read_area_;
    TunSegments segments_;
    // Where segments written together are joined.
    std::vector<std::uint8_t> write_area_;
};

// The factory the connection run uses on Linux, reporting on `sink`.
AdapterFactory make_tun_adapter_factory(std::shared_ptr<EngineSink> sink);

}  // namespace halvane::engine
