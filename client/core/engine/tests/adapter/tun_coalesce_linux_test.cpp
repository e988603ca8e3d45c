/*
 * Checks which leading TCP segments of a batch `coalescible_run` counts as joinable, and that
 * `build_coalesced` joins them into one packet behind an offload header that `TunSegments` splits
 * back into the very segments. Segments are built by hand as IPv4 TCP with valid checksums. Each
 * run case then changes one field or byte to show what ends a run.
 */
#include "adapter/tun_coalesce_linux.hpp"
#include "adapter/tun_segments_linux.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace halvane::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a big-endian 16-bit value. `put16` and `put32` below write big-endian.
std::uint32_t u16_at(const std::uint8_t* at) { return static_cast<std::uint32_t>(at[0] << 8 | at[1]); }
void put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}
void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value >> 16);
    put16(bytes, at + 2, value);
}

// One's-complement sum of 16-bit big-endian words: even offsets are high bytes, and folding the
// carry each step keeps the sum within 16 bits. The seed lets a pseudo-header sum be chained in.
// {0x12,0x34} gives 0x1234, and a region with a correct checksum sums to 0xffff.
std::uint32_t folded_sum(const std::uint8_t* bytes, std::size_t size, std::uint32_t sum = 0)
{
    for (std::size_t at = 0; at < size; ++at) {
        sum += at % 2 == 0 ? bytes[at] << 8 : bytes[at];
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return sum;
}

constexpr std::uint8_t kAck = 0x10, kPsh = 0x08, kSyn = 0x02;

// An IPv4 TCP segment from 10.0.0.1:40000 to 10.0.0.2:5201 with a timestamp-sized option block.
Bytes segment(std::uint32_t sequence, std::size_t payload, std::uint8_t flags = kAck, char fill = 'd')
{
    // 52 bytes of headers: 20 IPv4 plus 32 TCP, of which 12 are options. The payload keeps the
    // fill byte while the headers are zeroed.
    Bytes packet(52 + payload, static_cast<std::uint8_t>(fill));
    std::memset(packet.data(), 0, 52);
    packet[0] = 0x45;
    put16(packet, 2, packet.size());
    // 0x40 in byte 6 sets the IPv4 don't-fragment flag, TTL is 64 and protocol 6 is TCP.
    packet[6] = 0x40;
    packet[8] = 64;
    packet[9] = 6;
    const std::uint8_t addresses[] = {10, 0, 0, 1, 10, 0, 0, 2};
    std::memcpy(packet.data() + 12, addresses, sizeof addresses);
    // Computed while the checksum field is still zero, as IPv4 requires.
    put16(packet, 10, 0xffff - folded_sum(packet.data(), 20));
    put16(packet, 20, 40000);
    put16(packet, 22, 5201);
    put32(packet, 24, sequence);
    put32(packet, 28, 777);
    // Data offset 8 words is the 32-byte TCP header.
    packet[32] = 8 << 4;
    packet[33] = flags;
    put16(packet, 34, 512);
    // The option bytes are not valid TCP options, but they are identical in every segment, so one
    // changed byte marks other options.
    for (std::size_t i = 40; i < 52; ++i) {
        packet[i] = static_cast<std::uint8_t>(i);
    }
    // Pseudo-header: both addresses plus protocol 6 plus the TCP length. With a 100-byte payload
    // the seed is 6 + 132 = 138.
    const auto pseudo = folded_sum(packet.data() + 12, 8, 6 + static_cast<std::uint32_t>(packet.size() - 20));
    put16(packet, 36, 0xffff - folded_sum(packet.data() + 20, packet.size() - 20, pseudo));
    return packet;
}

std::vector<boost::asio::const_buffer> buffers(const std::vector<Bytes>& packets)
{
    std::vector<boost::asio::const_buffer> out;
    for (const auto& packet : packets) {
        out.emplace_back(packet.data(), packet.size());
    }
    return out;
}

struct RunCase {
    std::string name;
    // A function, so each run builds its segments anew.
    std::function<std::vector<Bytes>()> packets;
    std::size_t run;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Each case gives segments and how many of them from the start form one run.
// `ShortSegmentEndsTheRun` counts 2 because the 40-byte segment joins and then ends the run. A gap
// of 1100 to 1200 after a 100-byte segment from 1000 breaks it.
const std::vector<RunCase> kRuns = {
    {"ContiguousSegmentsGoTogether", [] { return std::vector{segment(1000, 100), segment(1100, 100), segment(1200, 100)}; }, 3},
    {"ShortSegmentEndsTheRun", [] { return std::vector{segment(1000, 100), segment(1100, 40), segment(1140, 100)}; }, 2},
    {"PushEndsTheRunAfterIt", [] { return std::vector{segment(1000, 100), segment(1100, 100, kAck | kPsh), segment(1200, 100)}; }, 2},
    {"PushOnTheFirstGoesAlone", [] { return std::vector{segment(1000, 100, kAck | kPsh), segment(1100, 100)}; }, 1},
    {"GapInTheSequenceBreaks", [] { return std::vector{segment(1000, 100), segment(1200, 100)}; }, 1},
    {"OtherFlagsGoAlone", [] { return std::vector{segment(1000, 100, kSyn | kAck), segment(1100, 100)}; }, 1},
    {"EmptyAcknowledgementGoesAlone", [] { return std::vector{segment(1000, 0), segment(1000, 0)}; }, 1},
    {"OtherStreamBreaks", [] {
         auto other = segment(1100, 100);
         put16(other, 22, 5202);
         return std::vector{segment(1000, 100), other};
     }, 1},
    {"OtherAcknowledgementBreaks", [] {
         auto other = segment(1100, 100);
         put32(other, 28, 778);
         return std::vector{segment(1000, 100), other};
     }, 1},
    {"OtherOptionsBreak", [] {
         auto other = segment(1100, 100);
         other[45] ^= 1;
         return std::vector{segment(1000, 100), other};
     }, 1},
    {"FragmentGoesAlone", [] {
         auto fragment = segment(1000, 100);
         // 0x2000 in the flags field sets IPv4 more-fragments.
         put16(fragment, 6, 0x2000);
         return std::vector{fragment, segment(1100, 100)};
     }, 1},
    {"NotTcpGoesAlone", [] {
         auto udp = segment(1000, 100);
         udp[9] = 17;
         return std::vector{udp, segment(1100, 100)};
     }, 1},
    {"DamagedFirstGoesAlone", [] {
         auto damaged = segment(1000, 100);
         // Byte 80 lies in the payload, past the 52 header bytes.
         damaged[80] ^= 1;
         return std::vector{damaged, segment(1100, 100), segment(1200, 100)};
     }, 1},
    {"DamagedPayloadBreaks", [] {
         auto damaged = segment(1100, 100);
         damaged[80] ^= 1;
         return std::vector{segment(1000, 100), damaged, segment(1200, 100)};
     }, 1},
    {"DamagedIpv4HeaderBreaks", [] {
         auto damaged = segment(1200, 100);
         // Byte 5 is in the IPv4 header of the third, so only the first two join.
         damaged[5] ^= 1;
         return std::vector{segment(1000, 100), segment(1100, 100), damaged};
     }, 2},
    {"RunStaysWithinTheLargestPacket", [] {
         std::vector<Bytes> packets;
         for (std::uint32_t i = 0; i < 60; ++i) {
             // 46 segments of 1400 bytes plus 52 header bytes come to 64452, within IPv4's
             // 65535-byte limit, while 47 would need 65852.
             packets.push_back(segment(1000 + 1400 * i, 1400));
         }
         return packets;
     }, 46},
};

class CoalescibleRun : public testing::TestWithParam<RunCase> {};

TEST_P(CoalescibleRun, TakesWhatTheSystemWouldHaveJoined)
{
    const auto packets = GetParam().packets();
    EXPECT_EQ(coalescible_run(buffers(packets)), GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoalescibleRun, testing::ValuesIn(kRuns),
                         [](const auto& info) { return info.param.name; });

// The joined packet splits back into the very segments it was made of.
TEST(BuildCoalesced, JoinsIntoOnePacketThatSplitsBackIntoTheSegments)
{
    // 100 + 100 + 60 = 260 bytes of payload, and PSH only on the last segment.
    const std::vector packets{segment(1000, 100, kAck, 'a'), segment(1100, 100, kAck, 'b'),
                              segment(1200, 60, kAck | kPsh, 'c')};
    Bytes joined;
    build_coalesced(buffers(packets), joined);

    // The joined packet carries one 52-byte header set for all 260 bytes, after the offload
    // header.
    ASSERT_EQ(joined.size(), kOffloadHeaderSize + 52 + 260);
    const auto* packet = joined.data() + kOffloadHeaderSize;
    EXPECT_EQ(u16_at(packet + 2), 52u + 260);
    // A valid header checksum makes the 20 header bytes sum to 0xffff.
    EXPECT_EQ(folded_sum(packet, 20), 0xffffu) << "IPv4 header checksum";
    // The joined packet takes its flags from the last segment, PSH included.
    EXPECT_EQ(packet[33], kAck | kPsh);

    TunSegments segments;
    segments.load(joined);
    for (const auto& expected : packets) {
        ASSERT_FALSE(segments.empty());
        Bytes area(1600);
        // `take` fills the area with the next segment and returns its length.
        area.resize(segments.take(area));
        // Only the IPv4 identification may differ: the system numbers the segments it cuts.
        area[4] = expected[4];
        area[5] = expected[5];
        // The checksum field is zeroed before it is recomputed over the copied identification.
        put16(area, 10, 0);
        put16(area, 10, 0xffff - folded_sum(area.data(), 20));
        EXPECT_EQ(area, expected);
    }
    EXPECT_TRUE(segments.empty());
}

}  // namespace
}  // namespace halvane::engine
