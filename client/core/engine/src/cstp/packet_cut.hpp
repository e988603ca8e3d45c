#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace halvane::engine {

// What the front of the adapter buffer holds.
struct PacketCut {
    enum class Kind {
        // Not enough bytes yet to know or to hold the next packet.
        need_more,
        // A whole packet of `length` bytes.
        packet,
        // A whole IPv6 packet of `length` bytes whose size no frame can carry: dropped.
        oversized_packet,
        // The bytes do not begin an IP packet we can delimit: the whole buffer is dropped.
        discard_all,
    };
    Kind kind;
    std::size_t length = 0;
};

// Delimits the next packet at the front of `buffered`: an IPv4 packet by its total length, an IPv6
// packet by its payload length plus the 40-byte header. Any other version, and an IPv4 total length
// shorter than the IPv4 header itself, leaves no way to find where the next packet starts.
PacketCut cut_packet(std::span<const std::uint8_t> buffered);

}  // namespace halvane::engine
