#pragma once

#include "io/io_result.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvane::engine {

namespace asio = boost::asio;

// What the connection run asks of the virtual adapter, built from the gateway's tunnel answer.
struct AdapterSettings {
    std::string name = "Halvane";
    // Kept for the Windows layer, which creates the adapter under this fixed identifier.
    std::string identifier = "{00000000-01D1-589D-E7A9-3107E9C31A77}";
    asio::ip::address address;
    asio::ip::address destination;
    asio::ip::address netmask;
    std::uint32_t mtu = 1472;
    bool enabled = true;
    // In arrival order; empty when the gateway named none.
    std::vector<asio::ip::address> dns_servers;
};

// What became of a packet handed to the adapter.
enum class PacketWrite { delivered, dropped };

// The layer-3 virtual adapter: whole IP packets in and out, no link-layer header. Used by the packet
// pump only, on the engine thread. Destroying it ends the packet exchange and removes the device.
class Adapter {
public:
    virtual ~Adapter() = default;

    // Reads one packet into `into` (at most its size). Gives 0 once the packet exchange has ended.
    //
    // Cancellation: cancelling the awaiting coroutine (asio per-operation cancellation, as the
    // operator|| of awaitable operators and parallel groups emit it) completes the read with
    // asio::error::operation_aborted. From the moment cancellation is requested the read takes no
    // further packet from the system, and a packet it has taken is always its result. So
    // cancellation never loses a packet: it is either in the result or still queued for the next
    // read. The one way to lose it is to drop a completed read's result, so a caller that races a
    // read against something else must look at the read's result whenever it completed.
    virtual asio::awaitable<IoResult<std::size_t>> read_packet(asio::mutable_buffer into) = 0;

    // Takes one packet that is already waiting, as read_packet does, without waiting for one:
    // asio::error::would_block when none is. Lets the pump gather what has queued up behind a packet
    // and send it in one write.
    virtual IoResult<std::size_t> try_read_packet(asio::mutable_buffer into) = 0;

    // Hands one packet to the system. Never waits: a full queue is a refused write. A payload that
    // the system does not take for an IP packet at all is dropped, and the adapter stays usable.
    virtual IoResult<PacketWrite> write_packet(asio::const_buffer packet) = 0;

    // How a write of several packets went: how many the system handled from the front (delivered or
    // dropped), the bytes of those it delivered, and, when not all were handled, why the next one was
    // refused.
    struct WriteOutcome {
        std::size_t handled = 0;
        std::uint64_t delivered_bytes = 0;
        IoResult<void> result;
    };

    // Hands `packets` to the system in order, as write_packet would one by one; a layer may take
    // several together in one system call. Stops at the first refusal.
    virtual WriteOutcome write_packets(std::span<const asio::const_buffer> packets)
    {
        WriteOutcome outcome;
        for (const auto& packet : packets) {
            const auto written = write_packet(packet);
            if (!written) {
                outcome.result = std::unexpected(written.error());
                break;
            }
            ++outcome.handled;
            if (*written == PacketWrite::delivered) {
                outcome.delivered_bytes += packet.size();
            }
        }
        return outcome;
    }
};

// Creates an adapter whose reads complete on `executor`; the error text names the layer's reason.
using AdapterFactory = std::function<std::expected<std::unique_ptr<Adapter>, std::string>(
    asio::any_io_executor executor, const AdapterSettings& settings)>;

}  // namespace halvane::engine
