/*
 * Turns what the TUN device reads with offloads on into packets ready for the tunnel. split either
 * hands the device's bytes straight to emit, completes a checksum the device header leaves open,
 * or cuts a large TCP packet into pieces of segment_size bytes. For each piece it rewrites the IP
 * total length, ID and checksum, the TCP sequence number, the flags and the TCP checksum. Built
 * packets live in the reused member segment_, which the next piece overwrites, so emit must copy
 * whatever it keeps.
 */
#include "segment_split.hpp"

#include "packet_bytes.hpp"

#include <algorithm>
#include <cstring>

namespace fast_gateway {

namespace {

using namespace packet_bytes;

constexpr std::uint8_t kFin = 0x01;
constexpr std::uint8_t kPsh = 0x08;
constexpr std::uint8_t kCwr = 0x80;

// The TCP checksum of an IPv4 segment, over the pseudo-header and the segment with its field zero.
void fill_tcp_checksum(std::uint8_t* packet, std::size_t length, std::size_t ip_header)
{
    auto* tcp = packet + ip_header;
    // Zeroed first so that the stale checksum value does not enter the sum.
    put16(tcp + 16, 0);
    const std::size_t tcp_length = length - ip_header;
    put16(tcp + 16, checksum_of(pseudo_header_sum(packet, tcp_length) + word_sum(tcp, tcp_length)));
}

}  // namespace

void SegmentSplit::split(const DeviceHeader& header, const std::uint8_t* packet, std::size_t length,
                         const Emit& emit)
{
    // 40 bytes is the smallest IPv4 header plus the smallest TCP header; protocol 6 is TCP.
    const bool ipv4_tcp = length >= 40 && (packet[0] >> 4) == 4 && packet[9] == 6;
    const std::size_t ip_header = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    // IP header plus TCP data offset, e.g. 20 + 8*4 = 52. It is 0 when the packet is not IPv4 TCP
    // or is too short to read the data offset.
    const std::size_t headers =
        ipv4_tcp && length >= ip_header + 20 ? ip_header + static_cast<std::size_t>(packet[ip_header + 12] >> 4) * 4 : 0;
    // Anything that cannot be cut is left whole, including a packet with no payload. A
    // segment_size of 0 is excluded because the loop below would never advance.
    if (header.gso_type != kSegmentsTcpV4 || headers == 0 || headers >= length || header.segment_size == 0) {
        // With no checksum pending, the device's own buffer is passed on uncopied.
        if ((header.flags & kNeedsChecksum) == 0) {
            emit(packet, length);
            return;
        }
        // The checksum over everything from its start, stored where the header says.
        segment_.assign(packet, packet + length);
        const std::size_t start = header.checksum_start;
        const std::size_t field = start + header.checksum_offset;
        // E.g. start 20 and offset 16 put the field at 36, so length must be at least 38.
        // Otherwise the copy goes out unchanged.
        if (field + 2 <= length) {
            if (ipv4_tcp && start == ip_header) {
                fill_tcp_checksum(segment_.data(), length, ip_header);
            } else {
                // The field holds a seed sum, which is added to the sum of the bytes from start,
                // taken with the field zeroed.
                const std::uint64_t partial = get16(segment_.data() + field);
                put16(segment_.data() + field, 0);
                put16(segment_.data() + field, checksum_of(partial + word_sum(segment_.data() + start, length - start)));
            }
        }
        emit(segment_.data(), length);
        return;
    }
    const std::size_t payload = length - headers;
    const std::size_t size = header.segment_size;
    const std::uint32_t first_sequence = get32(packet + ip_header + 4);
    const std::uint32_t first_id = get16(packet + 4);
    // E.g. a payload of 3000 with size 1448 gives pieces of 1448, 1448 and 104 at offsets 0, 1448
    // and 2896, with index 0, 1 and 2.
    for (std::size_t offset = 0, index = 0; offset < payload; offset += size, ++index) {
        const std::size_t piece = std::min(size, payload - offset);
        const bool last = offset + piece == payload;
        segment_.resize(headers + piece);
        std::memcpy(segment_.data(), packet, headers);
        std::memcpy(segment_.data() + headers, packet + headers + offset, piece);
        auto* ip = segment_.data();
        auto* tcp = ip + ip_header;
        put16(ip + 2, static_cast<std::uint32_t>(headers + piece));
        // Each piece gets the next IP ID, wrapping at 16 bits.
        put16(ip + 4, (first_id + index) & 0xffff);
        fill_ip_checksum(ip, ip_header);
        // The sequence number advances by the piece's offset, wrapping modulo 2^32.
        put32(tcp + 4, first_sequence + static_cast<std::uint32_t>(offset));
        if (!last) {
            // FIN and PSH stay only on the last piece.
            tcp[13] &= static_cast<std::uint8_t>(~(kFin | kPsh));
        }
        if (index > 0) {
            // CWR stays only on the first piece.
            tcp[13] &= static_cast<std::uint8_t>(~kCwr);
        }
        fill_tcp_checksum(ip, headers + piece, ip_header);
        emit(segment_.data(), segment_.size());
    }
}

}  // namespace fast_gateway
