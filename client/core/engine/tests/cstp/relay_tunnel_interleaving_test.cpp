#include "packets.hpp"
#include "pump_harness.hpp"

#include <gtest/gtest.h>

#include <random>

namespace halvane::engine::test {
namespace {

// The frames the pump wrote, read back independently of the pump's own reader.
struct SentFrames {
    std::vector<std::string> data;
    std::vector<std::string> dpd_answers;
    std::size_t keep_alives = 0;
};

SentFrames parse_sent(const std::string& stream)
{
    SentFrames frames;
    std::size_t at = 0;
    while (at < stream.size()) {
        EXPECT_GE(stream.size() - at, 8u);
        EXPECT_EQ(stream.substr(at, 4), "STF\x01");
        EXPECT_EQ(stream[at + 7], '\0');
        const auto length = static_cast<std::size_t>(static_cast<unsigned char>(stream[at + 4])) << 8 |
                            static_cast<unsigned char>(stream[at + 5]);
        const auto payload = stream.substr(at + 8, length);
        switch (stream[at + 6]) {
        case 0:
            frames.data.push_back(payload);
            break;
        case 4:
            frames.dpd_answers.push_back(payload);
            break;
        case 7:
            ++frames.keep_alives;
            break;
        default:
            ADD_FAILURE() << "unexpected frame type " << int(stream[at + 6]);
        }
        at += 8 + length;
    }
    return frames;
}

// Cuts `bytes` into chunks of random sizes between 1 and `largest`.
std::vector<std::string> random_chunks(const std::string& bytes, std::size_t largest, std::mt19937& random)
{
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto size = std::uniform_int_distribution<std::size_t>(1, largest)(random);
        chunks.push_back(bytes.substr(at, size));
        at += size;
    }
    return chunks;
}

// Both directions at once, with reads finishing at every possible moment: while the pump waits,
// while it handles the other source and while it is in the middle of sending. Every packet and every
// answer arrives exactly once and in order.
TEST(RelayTunnelInterleaving, NoByteIsLostOrDeliveredTwice)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto size_between = [&](std::size_t low, std::size_t high) {
            return std::uniform_int_distribution<std::size_t>(low, high)(random);
        };

        std::vector<std::string> outgoing;  // packets the adapter delivers
        std::string adapter_bytes;
        std::uint64_t outgoing_bytes = 0;
        for (int i = 0; i < 150; ++i) {
            const char fill = static_cast<char>('a' + i % 26);
            outgoing.push_back(i % 3 == 0 ? ipv6_packet(size_between(0, 1400), fill)
                                          : ipv4_packet(size_between(20, 1500), fill));
            adapter_bytes += outgoing.back();
            outgoing_bytes += outgoing.back().size();
        }

        std::vector<std::string> incoming;  // data payloads the gateway sends
        std::vector<std::string> dpd_requests;
        std::size_t keep_alives = 0;
        std::string gateway_bytes;
        std::uint64_t incoming_bytes = 0;
        for (int i = 0; i < 150; ++i) {
            switch (size_between(0, 9)) {
            case 0:
                dpd_requests.push_back(std::string(size_between(0, 60), 'd'));
                gateway_bytes += frame(3, dpd_requests.back());
                break;
            case 1:
                ++keep_alives;
                gateway_bytes += "garbage" + frame(7, "");
                break;
            default:
                incoming.push_back(std::string(size_between(1, 3000), static_cast<char>('A' + i % 26)));
                gateway_bytes += frame(0, incoming.back());
                incoming_bytes += incoming.back().size();
            }
        }

        PumpHarness h;
        h.write_turns = seed % 3;
        auto adapter_chunks = random_chunks(adapter_bytes, 1600, random);
        auto gateway_chunks = random_chunks(gateway_bytes, 5000, random);
        h.start();
        for (std::size_t a = 0, g = 0; a < adapter_chunks.size() || g < gateway_chunks.size();) {
            if (a < adapter_chunks.size() && (g == gateway_chunks.size() || size_between(0, 1) == 0)) {
                h.adapter.feed(adapter_chunks[a++]);
            } else {
                h.gateway.feed(gateway_chunks[g++]);
            }
            for (auto steps = size_between(0, 12); steps > 0; --steps) {
                h.step();
            }
        }
        h.settle();
        ASSERT_FALSE(h.ended());
        h.token->cancel();
        ASSERT_TRUE(h.finish().has_value());

        const auto sent = parse_sent(h.gateway.written());
        EXPECT_EQ(sent.data, outgoing);
        EXPECT_EQ(sent.dpd_answers, dpd_requests);
        EXPECT_EQ(sent.keep_alives, keep_alives);
        EXPECT_EQ(h.adapter.packets(), incoming);
        EXPECT_EQ(h.bytes_in->load(), outgoing_bytes);
        EXPECT_EQ(h.bytes_out->load(), incoming_bytes);
    }
}

// When the token and a packet are ready together, either may be taken first: no source is
// preferred over another.
TEST(RelayTunnelInterleaving, NoSourceIsPreferred)
{
    int packet_first = 0;
    int token_first = 0;
    for (int run = 0; run < 100; ++run) {
        PumpHarness h;
        h.token->cancel();
        h.adapter.feed(ipv4_packet(40));
        h.start();
        ASSERT_TRUE(h.finish().has_value());
        (h.gateway.written().empty() ? token_first : packet_first) += 1;
    }
    // The pump looks at the token first in two cycles out of three (from the token itself, or from
    // the idle stream onwards), at the adapter in one.
    EXPECT_GT(packet_first, 10);
    EXPECT_GT(token_first, 40);
}

}  // namespace
}  // namespace halvane::engine::test
