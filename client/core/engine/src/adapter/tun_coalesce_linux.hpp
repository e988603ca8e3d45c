#pragma once

#include <boost/asio/buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace halvane::engine {

// Packets for a TUN device with offloads, the other way round from TunSegments: consecutive
// segments of one TCP stream (IPv4, plain acknowledgements of contiguous data, as a bulk transfer
// sends them) go to the device as one large packet that the system takes in whole, as a network
// card's receive offload would hand it over. Only segments whose IPv4 header and TCP checksums
// verify are joined, as the system checks no segment of a joined packet. Everything else goes as it
// is.

// How many packets from the front of `packets` (at least 1 when there is any) go together.
std::size_t coalescible_run(std::span<const boost::asio::const_buffer> packets);

// The offload header and the one packet that stands for `run` (a run coalescible_run gave, of more
// than one packet), built in `out`.
void build_coalesced(std::span<const boost::asio::const_buffer> run, std::vector<std::uint8_t>& out);

}  // namespace halvane::engine
