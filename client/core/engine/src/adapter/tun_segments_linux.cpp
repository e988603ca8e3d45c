/*
 * Turns one read from a TUN device with offloads into the packets it stands for. load parses the
 * leading offload header and either keeps a lone packet, completing a checksum the system left
 * open, or records how a TCP segmentation offload divides into segments. take then builds each
 * segment in turn, copying the shared headers before its slice of payload and rewriting lengths,
 * sequence numbers, IPv4 identification, flags and checksums. load must come before take, and
 * packet_ keeps pointing into the caller's read, so that buffer must stay unchanged while packets
 * are taken; empty() tells when all have been taken.
 */
#include "adapter/tun_segments_linux.hpp"

#include "adapter/internet_checksum.hpp"

#include <algorithm>
#include <cstring>

namespace halvane::engine {

namespace {

// The offload header as the device writes it, in the machine's byte order.
struct OffloadHeader {
    std::uint8_t flags;
    std::uint8_t gso_type;
    std::uint16_t header_length;
    std::uint16_t gso_size;
    std::uint16_t csum_start;
    std::uint16_t csum_offset;
};
// Two one-byte fields and four two-byte fields add up to 10 with no padding, so memcpy of the
// device's bytes fills the struct exactly.
static_assert(sizeof(OffloadHeader) == kOffloadHeaderSize);

constexpr std::uint8_t kNeedsChecksum = 1;
constexpr std::uint8_t kGsoNone = 0;
constexpr std::uint8_t kGsoTcpV4 = 1;
constexpr std::uint8_t kGsoTcpV6 = 4;
// A bit carried beside the type; load masks it off so ECN-marked offloads are segmented like any
// other.
constexpr std::uint8_t kGsoEcn = 0x80;

constexpr std::size_t kIpv4MinimumHeader = 20;
constexpr std::size_t kIpv6Header = 40;
constexpr std::size_t kTcpMinimumHeader = 20;
constexpr std::uint8_t kTcpFin = 0x01;
constexpr std::uint8_t kTcpPsh = 0x08;
constexpr std::uint8_t kTcpCwr = 0x80;
constexpr std::uint8_t kProtocolTcp = 6;

std::uint16_t get_u16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }
std::uint32_t get_u32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}
void put_u16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}
void put_u32(std::uint8_t* at, std::uint32_t value)
{
    put_u16(at, value >> 16);
    put_u16(at + 2, value);
}

// Completes a checksum the system left to the device: the field holds the sum of the pseudo-header,
// the rest is summed from `start` to the end.
void complete_checksum(std::span<std::uint8_t> packet, std::size_t start, std::size_t offset)
{
    // A start or offset reaching past the packet leaves it untouched: for a 60-byte packet with
    // start 20 and offset 16, the field ends at 38 and is written.
    if (start >= packet.size() || start + offset + 2 > packet.size()) {
        return;
    }
    // A sum of zero goes out as its other form, since zero in a UDP checksum means "none".
    const auto sum = finish_sum(add_to_sum(0, packet.subspan(start)));
    put_u16(packet.data() + start + offset, sum == 0 ? 0xffff : sum);
}

}  // namespace

void TunSegments::load(std::span<std::uint8_t> read)
{
    // Resetting first means a read that is refused below leaves count_ 0, so empty() is true and
    // nothing is taken.
    packet_ = {};
    count_ = 0;
    next_ = 0;
    if (read.size() <= kOffloadHeaderSize) {
        return;
    }
    OffloadHeader header{};
    // Copied rather than cast, since the read's bytes need not be aligned for the two-byte fields.
    std::memcpy(&header, read.data(), sizeof header);
    auto packet = read.subspan(kOffloadHeaderSize);
    const auto gso_type = header.gso_type & ~kGsoEcn;
    // An unsegmented packet: segment_payload_ 0 tells take to copy it whole.
    if (gso_type == kGsoNone) {
        if ((header.flags & kNeedsChecksum) != 0) {
            complete_checksum(packet, header.csum_start, header.csum_offset);
        }
        packet_ = packet;
        headers_ = packet.size();
        segment_payload_ = 0;
        count_ = 1;
        return;
    }
    // Any other segmentation type gives no packet.
    if (gso_type != kGsoTcpV4 && gso_type != kGsoTcpV6) {
        return;
    }
    is_ipv6_ = gso_type == kGsoTcpV6;
    // The TCP header is taken to begin where the checksum sum starts.
    const std::size_t tcp_start = header.csum_start;
    const std::size_t ip_header = is_ipv6_ ? kIpv6Header : kIpv4MinimumHeader;
    if (tcp_start < ip_header || tcp_start + kTcpMinimumHeader > packet.size() || header.gso_size == 0) {
        return;
    }
    tcp_start_ = tcp_start;
    // The data offset nibble counts 4-byte words: 0x80 gives 32 bytes, so an IPv4 packet has
    // headers_ 20 + 32 = 52.
    headers_ = tcp_start + static_cast<std::size_t>(packet[tcp_start + 12] >> 4) * 4;
    if (headers_ < tcp_start + kTcpMinimumHeader || headers_ > packet.size()) {
        return;
    }
    packet_ = packet;
    segment_payload_ = header.gso_size;
    // Rounds up: 4000 payload bytes with gso_size 1448 gives (4000 + 1447) / 1448 = 3 segments of
    // 1448, 1448 and 1104; a packet of headers alone gives 0, raised to one segment.
    count_ = std::max<std::size_t>(1, (packet.size() - headers_ + segment_payload_ - 1) / segment_payload_);
}

std::size_t TunSegments::take(std::span<std::uint8_t> into)
{
    const auto index = next_++;
    if (segment_payload_ == 0) {
        const auto n = std::min(into.size(), packet_.size());
        std::memcpy(into.data(), packet_.data(), n);
        return n;
    }
    const auto payload_at = headers_ + index * segment_payload_;
    // The last segment takes whatever remains, so it may be shorter than the others.
    const auto payload = std::min(segment_payload_, packet_.size() - payload_at);
    const auto length = headers_ + payload;
    // Built straight in the caller's area when it holds the whole segment, which it normally does.
    if (scratch_.size() < length) {
        scratch_.resize(length);
    }
    const auto segment = into.size() >= length ? into.first(length) : std::span(scratch_).first(length);
    std::memcpy(segment.data(), packet_.data(), headers_);
    std::memcpy(segment.data() + headers_, packet_.data() + payload_at, payload);

    auto* tcp = segment.data() + tcp_start_;
    const auto tcp_length = length - tcp_start_;
    // The pseudo-header sum starts with the protocol and TCP length; the addresses are added for
    // each family below.
    std::uint64_t pseudo = kProtocolTcp + tcp_length;
    if (is_ipv6_) {
        put_u16(segment.data() + 4, static_cast<std::uint32_t>(length - kIpv6Header));
        pseudo = add_to_sum(pseudo, segment.subspan(8, 32));
    } else {
        put_u16(segment.data() + 2, static_cast<std::uint32_t>(length));
        // Each segment's IPv4 identification is the original's plus its index: 100 gives 100, 101,
        // 102.
        put_u16(segment.data() + 4, get_u16(packet_.data() + 4) + static_cast<std::uint32_t>(index));
        // The header checksum field is zeroed before summing so the old value does not count.
        put_u16(segment.data() + 10, 0);
        put_u16(segment.data() + 10, finish_sum(add_to_sum(0, segment.first(tcp_start_))));
        pseudo = add_to_sum(pseudo, segment.subspan(12, 8));
    }
    // Sequence numbers advance by the segment size, wrapping at 2^32: 1000 with index 2 and 1448
    // gives 3896.
    put_u32(tcp + 4, get_u32(packet_.data() + tcp_start_ + 4) + static_cast<std::uint32_t>(index * segment_payload_));
    // CWR stays only on the first segment.
    if (index > 0) {
        tcp[13] = static_cast<std::uint8_t>(tcp[13] & ~kTcpCwr);
    }
    // FIN and PSH stay only on the last segment, the one after which next_ reaches count_.
    if (next_ < count_) {
        tcp[13] = static_cast<std::uint8_t>(tcp[13] & ~(kTcpFin | kTcpPsh));
    }
    put_u16(tcp + 16, 0);
    put_u16(tcp + 16, finish_sum(add_to_sum(pseudo, segment.subspan(tcp_start_))));

    // A segment built in scratch_ is cut to the caller's area, and only that many bytes are
    // reported.
    if (segment.data() != into.data()) {
        std::memcpy(into.data(), segment.data(), into.size());
        return into.size();
    }
    return length;
}

}  // namespace halvane::engine
