#include "cstp/packet_cut.hpp"

#include "cstp/frame.hpp"

namespace halvane::engine {

namespace {

constexpr std::size_t kIpv4HeaderSize = 20;
constexpr std::size_t kIpv6HeaderSize = 40;

std::size_t read_u16(const std::uint8_t* bytes) { return static_cast<std::size_t>(bytes[0]) << 8 | bytes[1]; }

PacketCut whole_packet(std::span<const std::uint8_t> buffered, std::size_t length)
{
    if (buffered.size() < length) {
        return {PacketCut::Kind::need_more};
    }
    return {length > kMaxFramePayload ? PacketCut::Kind::oversized_packet : PacketCut::Kind::packet, length};
}

}  // namespace

PacketCut cut_packet(std::span<const std::uint8_t> buffered)
{
    if (buffered.size() < kIpv4HeaderSize) {
        return {PacketCut::Kind::need_more};
    }
    switch (buffered[0] >> 4) {
    case 4: {
        const auto length = read_u16(buffered.data() + 2);
        if (length < kIpv4HeaderSize) {
            // Taking it at its word would cut nothing (or less than a header) and stall or loop the
            // pump on the same bytes; the stream cannot be trusted past it.
            return {PacketCut::Kind::discard_all};
        }
        return whole_packet(buffered, length);
    }
    case 6:
        if (buffered.size() < kIpv6HeaderSize) {
            return {PacketCut::Kind::need_more};
        }
        return whole_packet(buffered, read_u16(buffered.data() + 4) + kIpv6HeaderSize);
    default:
        return {PacketCut::Kind::discard_all};
    }
}

}  // namespace halvane::engine
