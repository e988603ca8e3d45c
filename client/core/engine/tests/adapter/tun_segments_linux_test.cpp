/*
 * Tests TunSegments by loading one device read (an offload header in machine byte order, then an
 * IPv4 or IPv6 packet) and draining it with take into fixed-size areas until empty. Hand-built TCP
 * packets start their sequence number and IPv4 identification just below the wrap, so splitting
 * has to carry both across zero. Each output is checked by summing it again with the folded ones'
 * complement sum, pseudo-header included. The cases are a large packet split by the segment size,
 * a checksum the system left to the device, a plain packet, cutting to small areas, and reads that
 * give no packet at all.
 */
#include "adapter/tun_segments_linux.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace halvane::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a big-endian 16-bit value at `at`; u32_at joins two of them, high half first.
std::uint16_t u16_at(const Bytes& bytes, std::size_t at) { return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]); }
std::uint32_t u32_at(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(u16_at(bytes, at)) << 16 | u16_at(bytes, at + 2);
}
// Writes only the low 16 bits of `value` in network order, so put16 with 0x12345 stores 0x23,
// 0x45.
void put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

// The folded ones' complement sum, written out plainly: a header or segment with a correct
// checksum sums to 0xffff.
std::uint32_t folded_sum(const Bytes& bytes, std::size_t from, std::size_t to, std::uint32_t start = 0)
{
    std::uint32_t sum = start;
    for (std::size_t at = from; at < to; ++at) {
        // Even offsets from `from` are the high byte of a 16-bit word, so an odd-length range ends
        // with a zero low byte. Folding after every byte keeps the sum at or below 0xffff, so no
        // end-around carry is lost.
        sum += (at - from) % 2 == 0 ? bytes[at] << 8 : bytes[at];
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return sum;
}

// Sums the source and destination addresses (IPv6 bytes 8 to 40, IPv4 bytes 12 to 20), the
// protocol and the transport length. The length is everything from `transport_start` on: a 33-byte
// IPv4 UDP packet starting its UDP header at 20 gives 13.
std::uint32_t pseudo_header_sum(const Bytes& packet, bool ipv6, std::size_t transport_start, std::uint8_t protocol)
{
    const auto length = packet.size() - transport_start;
    const auto addresses = ipv6 ? folded_sum(packet, 8, 40) : folded_sum(packet, 12, 20);
    auto sum = addresses + protocol + static_cast<std::uint32_t>(length);
    // The addresses are already folded and protocol plus length stay small for these packets, so
    // one fold brings the sum back within 16 bits.
    return (sum & 0xffff) + (sum >> 16);
}

// A packet as the device hands it over: the offload header (machine byte order) and the packet.
Bytes offloaded(std::uint8_t flags, std::uint8_t gso_type, std::uint16_t gso_size, std::uint16_t csum_start,
                std::uint16_t csum_offset, const Bytes& packet)
{
    // The read must hold the whole offload header, so kOffloadHeaderSize has to cover the ten
    // bytes written here.
    Bytes read(kOffloadHeaderSize + packet.size());
    read[0] = flags;
    read[1] = gso_type;
    // At offset 2 sit four 16-bit fields: a zero, then the segment size, the checksum start and
    // the checksum offset, copied in machine order.
    const std::uint16_t fields[] = {0, gso_size, csum_start, csum_offset};
    std::memcpy(read.data() + 2, fields, sizeof fields);
    std::copy(packet.begin(), packet.end(), read.begin() + kOffloadHeaderSize);
    return read;
}

// An IPv4 or IPv6 TCP packet with a 12-byte option block (as timestamps give) and `payload`.
Bytes tcp_packet(bool ipv6, const std::string& payload, std::uint8_t flags)
{
    // The TCP header is 32 bytes: 20 fixed plus the 12-byte option block.
    const std::size_t ip = ipv6 ? 40 : 20;
    Bytes packet(ip + 32, 0);
    if (ipv6) {
        packet[0] = 0x60;
        // The IPv6 payload length leaves out the 40-byte fixed header; the IPv4 total length below
        // counts everything.
        put16(packet, 4, 32 + payload.size());
        // Next header 6 is TCP; hop limit 64.
        packet[6] = 6;
        packet[7] = 64;
        // Non-zero, distinct address bytes, so the addresses really weigh in the pseudo-header
        // sum.
        for (std::size_t i = 8; i < 40; ++i) {
            packet[i] = static_cast<std::uint8_t>(i * 7);
        }
    } else {
        packet[0] = 0x45;
        put16(packet, 2, ip + 32 + payload.size());
        put16(packet, 4, 0xfffe);  // the identification wraps within the segments
        // 0x40 in the flags byte is "don't fragment". The header checksum stays zero, so the
        // per-segment IPv4 check only passes if each segment gets a freshly computed one.
        packet[6] = 0x40;
        // TTL 64, protocol 6 (TCP).
        packet[8] = 64;
        packet[9] = 6;
        const std::uint8_t addresses[] = {10, 0, 0, 1, 10, 0, 0, 2};
        std::memcpy(packet.data() + 12, addresses, sizeof addresses);
    }
    // Source port 40000, destination port 5201.
    put16(packet, ip, 40000);
    put16(packet, ip + 2, 5201);
    // The sequence number is 0xffffff00; adding 1400 gives 0x1_00000478, which wraps to 0x478 in
    // the second segment.
    put16(packet, ip + 4, 0xffff);  // the sequence number wraps within the segments
    put16(packet, ip + 6, 0xff00);
    // Only the high half of the acknowledgement number is set, giving 0x12340000; it must be the
    // same in every segment.
    put16(packet, ip + 8, 0x1234);
    // Data offset 8 in the high nibble means 8 × 4 = 32 header bytes, options included.
    packet[ip + 12] = 8 << 4;
    packet[ip + 13] = flags;
    // Window 512; the TCP checksum at ip + 16 is left zero for the segmenter to fill in.
    put16(packet, ip + 14, 512);
    // Each option byte is the low byte of its index, so options copied wrongly into later segments
    // would show up in the checksum.
    for (std::size_t i = ip + 20; i < ip + 32; ++i) {
        packet[i] = static_cast<std::uint8_t>(i);
    }
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// Every take gets a fresh area of `area_size` bytes, shrunk to the length take returns. The cap of
// 100 turns a segmenter that never empties into a failed count rather than a hang.
std::vector<Bytes> take_all(TunSegments& segments, std::size_t area_size = 1600)
{
    std::vector<Bytes> taken;
    while (!segments.empty() && taken.size() < 100) {
        Bytes area(area_size);
        area.resize(segments.take(area));
        taken.push_back(area);
    }
    return taken;
}

// Well-known TCP flag bits.
constexpr std::uint8_t kAck = 0x10, kPsh = 0x08, kFin = 0x01, kCwr = 0x80;

TEST(TunSegments, LargeTcpPacketBecomesSegmentsOfTheSystemsSize)
{
    std::string payload;
    for (int i = 0; i < 3000; ++i) {
        payload.push_back(static_cast<char>('a' + i % 26));
    }
    for (const bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        const std::size_t ip = ipv6 ? 40 : 20;
        // Checksum offset 16 is where the TCP checksum sits within the TCP header. With a segment
        // size of 1400, the 3000-byte payload gives 1400, 1400 and 200.
        auto read = offloaded(1, ipv6 ? 4 : 1, 1400, static_cast<std::uint16_t>(ip), 16,
                              tcp_packet(ipv6, payload, kAck | kPsh | kFin | kCwr));
        TunSegments segments;
        segments.load(read);

        const auto taken = take_all(segments);

        ASSERT_EQ(taken.size(), 3u);
        std::string carried;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            SCOPED_TRACE("segment " + std::to_string(i));
            const auto& segment = taken[i];
            // Only the last segment is short: 3000 − 2 × 1400 = 200.
            const std::size_t size = i < 2 ? 1400 : 200;
            ASSERT_EQ(segment.size(), ip + 32 + size);
            carried.append(segment.begin() + static_cast<std::ptrdiff_t>(ip + 32), segment.end());
            if (ipv6) {
                EXPECT_EQ(u16_at(segment, 4), 32 + size);
            } else {
                // The IPv4 total length must be rewritten to each segment's own size.
                EXPECT_EQ(u16_at(segment, 2), segment.size());
                // The identification grows by one per segment from 0xfffe: 0xfffe, 0xffff, then
                // 0x0000.
                EXPECT_EQ(u16_at(segment, 4), (0xfffe + i) & 0xffff);
                EXPECT_EQ(folded_sum(segment, 0, 20), 0xffffu) << "IPv4 header checksum";
            }
            // Each segment's sequence number advances by the 1400 bytes carried before it,
            // wrapping at 2^32.
            EXPECT_EQ(u32_at(segment, ip + 4), static_cast<std::uint32_t>(0xffffff00u + 1400 * i));
            // Compared with a fresh header, whose acknowledgement number is the same as the
            // original's.
            EXPECT_EQ(u32_at(segment, ip + 8), u32_at(tcp_packet(ipv6, "", 0), ip + 8));
            // ACK is in every segment, CWR only in the first, and PSH and FIN only in the last.
            const std::uint8_t flags = i == 0 ? kAck | kCwr : i == 1 ? kAck : kAck | kPsh | kFin;
            EXPECT_EQ(segment[ip + 13], flags);
            // A correct TCP checksum over header and payload, with the pseudo-header added, folds
            // to 0xffff.
            EXPECT_EQ(folded_sum(segment, ip, segment.size(), pseudo_header_sum(segment, ipv6, ip, 6)), 0xffffu)
                << "TCP checksum";
        }
        // Concatenating the payloads in order must give back the original bytes.
        EXPECT_EQ(carried, payload);
    }
}

TEST(TunSegments, ChecksumLeftToTheDeviceIsCompleted)
{
    // A UDP datagram whose checksum field holds the pseudo-header's sum, as the system leaves it.
    Bytes packet = {0x45, 0, 0, 0, 0, 1, 0, 0, 64, 17, 0, 0, 192, 0, 2, 1, 192, 0, 2, 77};
    // UDP source port 40000, destination 9, length 13 (8 header + 5 payload); the checksum at
    // bytes 26–27 is set below.
    const Bytes udp = {0x9c, 0x40, 0x00, 0x09, 0x00, 0x0d, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'};
    packet.insert(packet.end(), udp.begin(), udp.end());
    put16(packet, 2, packet.size());
    // Stores the complement of the header's folded sum, so the header sums to 0xffff.
    put16(packet, 10, 0xffff - folded_sum(packet, 0, 20));
    // Leaves only the uncomplemented pseudo-header sum in the UDP checksum field, which the
    // segmenter must finish over the datagram.
    put16(packet, 26, pseudo_header_sum(packet, false, 20, 17));
    // Checksum start 20 and offset 6 point at the UDP checksum field; segment size 0 asks for no
    // splitting.
    auto read = offloaded(1, 0, 0, 20, 6, packet);
    TunSegments segments;
    segments.load(read);

    const auto taken = take_all(segments);

    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].size(), packet.size());
    EXPECT_EQ(folded_sum(taken[0], 20, taken[0].size(), pseudo_header_sum(taken[0], false, 20, 17)), 0xffffu);
    // Only the checksum is changed; the payload from byte 28 on is unchanged.
    EXPECT_TRUE(std::equal(packet.begin() + 28, packet.end(), taken[0].begin() + 28));
}

TEST(TunSegments, PlainPacketPassesAndIsCutToTheArea)
{
    const auto packet = tcp_packet(false, std::string(100, 'x'), kAck);
    // Flags and type zero: the packet must come out as it went in, in one piece.
    auto plain = offloaded(0, 0, 0, 0, 0, packet);
    TunSegments segments;
    segments.load(plain);
    EXPECT_EQ(take_all(segments), (std::vector<Bytes>{packet}));

    // A segment too large for the area is cut like a plain packet, after it was made whole.
    auto large = offloaded(1, 1, 40, 20, 16, packet);
    // Segment size 40 splits the 100-byte payload into 40, 40 and 20. The same TunSegments object
    // is loaded again once it is empty.
    segments.load(large);
    const auto whole = take_all(segments);
    segments.load(large);
    // A 24-byte area is smaller than the 52 bytes of headers, so each cut segment is the first 24
    // bytes of the whole one, checksums already computed.
    const auto cut = take_all(segments, 24);
    ASSERT_EQ(whole.size(), 3u);
    ASSERT_EQ(cut.size(), 3u);
    for (std::size_t i = 0; i < cut.size(); ++i) {
        EXPECT_EQ(cut[i], Bytes(whole[i].begin(), whole[i].begin() + 24));
    }
}

TEST(TunSegments, WhatCannotBeSegmentedGivesNoPacket)
{
    const auto packet = tcp_packet(false, std::string(100, 'x'), kAck);
    // The packet is 20 + 32 + 100 = 152 bytes, so a checksum start of 200 lies beyond it. The last
    // read holds an offload header and no packet.
    for (auto read : {offloaded(1, 3, 40, 20, 6, packet),    // UDP fragmentation: never asked for
                             offloaded(1, 1, 40, 200, 16, packet),  // headers beyond the packet
                             offloaded(1, 1, 0, 20, 16, packet),    // no segment size
                             Bytes(kOffloadHeaderSize, 0)}) {
        TunSegments segments;
        segments.load(read);
        EXPECT_TRUE(segments.empty());
    }
}

}  // namespace
}  // namespace halvane::engine
