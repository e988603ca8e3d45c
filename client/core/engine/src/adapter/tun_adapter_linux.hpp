#pragma once

#include "adapter/adapter.hpp"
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

    // Gives asio::error::would_block when the device's queue is full (the packet is not taken).
    IoResult<void> write_packet(asio::const_buffer packet) override;

    [[nodiscard]] int if_index() const { return if_index_; }

private:
    TunAdapter(asio::posix::stream_descriptor device, int if_index)
        : device_(std::move(device)), if_index_(if_index)
    {
    }

    asio::posix::stream_descriptor device_;
    int if_index_;
};

// The factory the connection run uses on Linux, reporting on `sink`.
AdapterFactory make_tun_adapter_factory(std::shared_ptr<EngineSink> sink);

}  // namespace halvane::engine
