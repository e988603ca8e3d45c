#include "adapter/tun_coalesce_linux.hpp"

#include "adapter/internet_checksum.hpp"
#include "adapter/tun_segments_linux.hpp"

#include <cstring>
#include <span>

namespace halvane::engine {

namespace {

constexpr std::size_t kIpv4Header = 20;
constexpr std::size_t kLargestPacket = 65535;
constexpr std::uint8_t kAck = 0x10;
constexpr std::uint8_t kPsh = 0x08;

const std::uint8_t* bytes_of(const boost::asio::const_buffer& packet)
{
    return static_cast<const std::uint8_t*>(packet.data());
}

std::size_t u16(const std::uint8_t* at) { return static_cast<std::size_t>(at[0]) << 8 | at[1]; }
std::uint32_t u32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(u16(at)) << 16 | static_cast<std::uint32_t>(u16(at + 2));
}
void put_u16(std::uint8_t* at, std::size_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

// A TCP segment over IPv4 without IP options or fragmentation whose only flags are ACK (and PSH):
// the TCP header length, or 0 for any other packet.
std::size_t plain_tcp_header(const boost::asio::const_buffer& packet)
{
    const auto* p = bytes_of(packet);
    if (packet.size() < kIpv4Header + 20 || p[0] != 0x45 || p[9] != 6 || (u16(p + 6) & 0x3fff) != 0 ||
        u16(p + 2) != packet.size()) {
        return 0;
    }
    const std::size_t tcp = static_cast<std::size_t>(p[kIpv4Header + 12] >> 4) * 4;
    const auto flags = p[kIpv4Header + 13];
    if (tcp < 20 || kIpv4Header + tcp > packet.size() || (flags & ~kPsh) != kAck || u16(p + kIpv4Header + 18) != 0) {
        return 0;
    }
    return tcp;
}

// Whether the IPv4 header and the TCP checksum of a segment that plain_tcp_header took verify, as
// the system would check them had the segment come alone.
bool checksums_verify(const boost::asio::const_buffer& packet)
{
    const std::span bytes(bytes_of(packet), packet.size());
    if (folded(add_to_sum(0, bytes.first(kIpv4Header))) != 0xffff) {
        return false;
    }
    const auto pseudo = add_to_sum(6 + (bytes.size() - kIpv4Header), bytes.subspan(12, 8));
    return folded(add_to_sum(pseudo, bytes.subspan(kIpv4Header))) == 0xffff;
}

}  // namespace

std::size_t coalescible_run(std::span<const boost::asio::const_buffer> packets)
{
    if (packets.empty()) {
        return 0;
    }
    const auto& first = packets.front();
    const auto tcp = plain_tcp_header(first);
    const auto headers = kIpv4Header + tcp;
    if (tcp == 0 || first.size() == headers || (bytes_of(first)[kIpv4Header + 13] & kPsh) != 0) {
        return 1;
    }
    const auto* f = bytes_of(first);
    const auto segment = first.size() - headers;
    std::size_t total = first.size();
    std::uint32_t next_sequence = u32(f + kIpv4Header + 4) + static_cast<std::uint32_t>(segment);
    std::size_t count = 1;
    while (count < packets.size()) {
        const auto& packet = packets[count];
        const auto* p = bytes_of(packet);
        const auto payload = packet.size() - headers;
        // Same stream, same acknowledgement, window and options, the data right after what came before.
        const bool joins = plain_tcp_header(packet) == tcp && packet.size() > headers && payload <= segment &&
                           total + payload <= kLargestPacket && p[1] == f[1] && p[8] == f[8] &&
                           std::memcmp(p + 12, f + 12, 8) == 0 && std::memcmp(p + 20, f + 20, 4) == 0 &&
                           u32(p + kIpv4Header + 4) == next_sequence &&
                           std::memcmp(p + kIpv4Header + 8, f + kIpv4Header + 8, 4) == 0 &&
                           std::memcmp(p + kIpv4Header + 14, f + kIpv4Header + 14, 2) == 0 &&
                           std::memcmp(p + kIpv4Header + 20, f + kIpv4Header + 20, tcp - 20) == 0;
        // The system takes a joined packet's checksum as good and so checks none of its segments: a
        // segment damaged before it reached the gateway (the tunnel protects only the way from
        // there) goes alone, for the system to drop it. The first is checked only once another
        // would join it.
        if (!joins || (count == 1 && !checksums_verify(first)) || !checksums_verify(packet)) {
            break;
        }
        ++count;
        total += payload;
        next_sequence += static_cast<std::uint32_t>(payload);
        // A short segment or a push ends what the sender sent in one go.
        if (payload < segment || (p[kIpv4Header + 13] & kPsh) != 0) {
            break;
        }
    }
    return count;
}

void build_coalesced(std::span<const boost::asio::const_buffer> run, std::vector<std::uint8_t>& out)
{
    const auto& first = run.front();
    const auto* f = bytes_of(first);
    const auto tcp = static_cast<std::size_t>(f[kIpv4Header + 12] >> 4) * 4;
    const auto headers = kIpv4Header + tcp;
    out.resize(kOffloadHeaderSize);
    out.insert(out.end(), f, f + first.size());
    for (const auto& packet : run.subspan(1)) {
        out.insert(out.end(), bytes_of(packet) + headers, bytes_of(packet) + packet.size());
    }
    auto* packet = out.data() + kOffloadHeaderSize;
    const auto length = out.size() - kOffloadHeaderSize;

    // The offload header, in the machine's byte order: a TCP packet for the system to take whole,
    // its checksum left open as the system's own large packets have it.
    const std::uint16_t fields[] = {static_cast<std::uint16_t>(headers),
                                    static_cast<std::uint16_t>(first.size() - headers),
                                    static_cast<std::uint16_t>(kIpv4Header), 16};
    out[0] = 1;  // checksum left to complete
    out[1] = 1;  // TCP over IPv4
    std::memcpy(out.data() + 2, fields, sizeof fields);

    put_u16(packet + 2, length);
    put_u16(packet + 10, 0);
    put_u16(packet + 10, finish_sum(add_to_sum(0, std::span(packet, kIpv4Header))));
    if ((bytes_of(run.back())[kIpv4Header + 13] & kPsh) != 0) {
        packet[kIpv4Header + 13] |= kPsh;
    }
    const auto pseudo = add_to_sum(6 + (length - kIpv4Header), std::span(packet + 12, 8));
    put_u16(packet + kIpv4Header + 16, folded(pseudo));
}

}  // namespace halvane::engine
