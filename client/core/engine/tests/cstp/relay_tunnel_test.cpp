#include "packets.hpp"
#include "pump_harness.hpp"

#include <boost/asio/error.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;

// What ends a pump once it has handled its input, unless that input already ended it.
enum class Ending { itself, token, adapter_closed, adapter_fails, gateway_closed, gateway_fails };

struct PumpCase {
    std::string name = {};
    std::vector<std::string> adapter_chunks = {};
    std::vector<std::string> gateway_chunks = {};
    Ending ending = Ending::token;
    // Failures or hangs set up before the pump starts.
    std::function<void(PumpHarness&)> setup = {};
    // Once the pump has handled the input above: a change of the peers' behaviour, then more input
    // from each side (the adapter's first, so frames of both batches and answers interleave).
    std::function<void(PumpHarness&)> then = {};
    std::vector<std::string> later_adapter_chunks = {};
    std::vector<std::string> later_gateway_chunks = {};
    std::chrono::milliseconds write_timeout = 3000ms;

    // Every byte the pump wrote to the gateway, and every packet it wrote into the adapter.
    std::string sent = {};
    std::vector<std::string> packets = {};
    std::uint64_t bytes_in = 0;
    std::uint64_t bytes_out = 0;
    // How many writes (each with its flush) carried what was sent, where that matters.
    std::optional<std::size_t> flushes = {};
    // The error text, or nothing for the clean end.
    std::optional<std::string> error = {};
    std::vector<std::string> stdout_lines = {};
    std::vector<std::string> stderr_lines = {};
};

void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.name; }

const std::string kDataHeader84 = bytes({0x53, 0x54, 0x46, 0x01, 0x00, 0x54, 0x00, 0x00});
const std::string kKeepAlive = bytes({0x53, 0x54, 0x46, 0x01, 0x00, 0x00, 0x07, 0x00});
const std::string P84 = ipv4_packet(84, 'p');
const std::string P60 = ipv4_packet(60, 'q');
const std::string P40 = ipv4_packet(40, 'r');
const std::string V6 = ipv6_packet(8);
const std::string kLargest(65535, 'z');

std::vector<std::string> chunks_of(const std::string& bytes, std::size_t size)
{
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        chunks.push_back(bytes.substr(at, size));
    }
    return chunks;
}

std::vector<std::string> with(std::vector<std::string> chunks, const std::string& last)
{
    chunks.push_back(last);
    return chunks;
}

// 100 packets of 1500 bytes, each with a filler of its own: more than one batch holds.
const std::string kHundredPackets = [] {
    std::string all;
    for (int i = 0; i < 100; ++i) {
        all += ipv4_packet(1500, static_cast<char>('a' + i % 26));
    }
    return all;
}();

std::string frames_of(const std::vector<std::string>& packets)
{
    std::string all;
    for (const auto& packet : packets) {
        all += frame(0, packet);
    }
    return all;
}

const boost::system::error_code kReset = asio::error::connection_reset;
const boost::system::error_code kBadDescriptor = asio::error::bad_descriptor;

const std::vector<PumpCase> kCases = {
    // From the adapter to the gateway.
    {.name = "Ipv4PacketGoesOutAsOneDataFrame",
     .adapter_chunks = {P84},
     .sent = kDataHeader84 + P84,
     .bytes_in = 84},
    {.name = "Ipv6PacketGoesOutOnceIts48BytesAreBuffered",
     .adapter_chunks = {V6.substr(0, 19), V6.substr(19, 21), V6.substr(40)},
     .sent = frame(0, V6),
     .bytes_in = 48},
    {.name = "TwoPacketsInOneReadAndOneSplitAcrossReads",
     .adapter_chunks = {P60 + P40 + P84.substr(0, 10), P84.substr(10)},
     .sent = frame(0, P60) + frame(0, P40) + frame(0, P84),
     .bytes_in = 184},
    {.name = "UnknownVersionDiscardsTheWholeBuffer",
     .adapter_chunks = {bytes({0x50}) + std::string(19, '\0') + P84, P40},
     .sent = frame(0, P40),
     .bytes_in = 40},
    {.name = "Ipv4TotalLengthBelow20DiscardsTheBuffer",
     .adapter_chunks = {ipv4_packet(20).replace(2, 2, u16(12)) + P84, P40},
     .sent = frame(0, P40),
     .bytes_in = 40},
    {.name = "Ipv6PacketTooLargeForAFrameIsDropped",
     .adapter_chunks = {ipv6_packet(65500) + P40},
     .sent = frame(0, P40),
     .bytes_in = 40},
    // Packets waiting in the adapter go out together, cut read by read as if each had won a cycle:
    // a bad read discards only what was buffered up to it, not the packets read after it.
    {.name = "BatchKeepsThePacketsAroundADiscardedRead",
     .adapter_chunks = {P60, bytes({0x50}) + std::string(19, '\0') + P84, P40, V6},
     .sent = frame(0, P60) + frame(0, P40) + frame(0, V6),
     .bytes_in = 148},
    {.name = "BatchKeepsThePacketsAroundAnOversizedOne",
     .adapter_chunks = with(chunks_of(ipv6_packet(65500) + P40, 1600), P60),
     .sent = frame(0, P40) + frame(0, P60),
     .bytes_in = 100},
    // A batch is bounded by its size, not by what waits: the rest follows in later batches, in order.
    {.name = "ManyWaitingPacketsGoOutInOrder",
     .adapter_chunks = chunks_of(kHundredPackets, 1500),
     .sent = frames_of(chunks_of(kHundredPackets, 1500)),
     .bytes_in = 150000,
     .flushes = 3},

    // From the gateway to the adapter.
    {.name = "DpdRequestIsAnsweredWithItsPayload",
     .gateway_chunks = {frame(3, "wxyz")},
     .sent = bytes({0x53, 0x54, 0x46, 0x01, 0x00, 0x04, 0x04, 0x00}) + "wxyz",
     .stdout_lines = {"sending DPD-RESP, payload_size=4"}},
    {.name = "KeepAliveIsAnsweredWithTheFixedFrame", .gateway_chunks = {frame(7, "")}, .sent = kKeepAlive},
    {.name = "TwoDataFramesInOneRead",
     .gateway_chunks = {frame(0, P60) + frame(0, P40)},
     .packets = {P60, P40},
     .bytes_out = 100},
    {.name = "DataFrameSplitOverReads",
     .gateway_chunks = {frame(0, P84).substr(0, 5), frame(0, P84).substr(5, 30), frame(0, P84).substr(35)},
     .packets = {P84},
     .bytes_out = 84},
    {.name = "GarbageBeforeAFrameIsSkipped", .gateway_chunks = {"xyz" + frame(0, P40)}, .packets = {P40}, .bytes_out = 40},
    {.name = "BadReservedByteIsNotAFrame",
     .gateway_chunks = {frame(0, "abcd", 1) + frame(0, P40)},
     .packets = {P40},
     .bytes_out = 40},
    {.name = "EmptyDataFrameWritesNothing",
     .gateway_chunks = {frame(0, "") + frame(0, P40)},
     .packets = {P40},
     .bytes_out = 40},
    {.name = "Types8And200AreSkippedWithTheirPayload",
     .gateway_chunks = {frame(8, frame(0, P40)) + frame(200, frame(0, P40)) + frame(0, P60)},
     .packets = {P60},
     .bytes_out = 60},
    {.name = "DpdResponsePayloadIsReadAsStreamBytes",
     .gateway_chunks = {frame(4, frame(0, P40))},
     .packets = {P40},
     .bytes_out = 40},
    {.name = "KeepAlivePayloadIsReadAsStreamBytes",
     .gateway_chunks = {frame(7, frame(0, P40))},
     .sent = kKeepAlive,
     .packets = {P40},
     .bytes_out = 40},
    {.name = "LargestFrameOverManyReads",
     .gateway_chunks = with(chunks_of(frame(0, kLargest), 1000), frame(0, P40)),
     .packets = {kLargest, P40},
     .bytes_out = 65575},

    // The ends and their lines.
    {.name = "DisconnectEndsThePumpBeforeTheFramesBehindIt",
     .gateway_chunks = {frame(0, P40) + frame(5, "bye") + frame(0, P60)},
     .ending = Ending::itself,
     .packets = {P40},
     .bytes_out = 40},
    {.name = "TerminateEndsThePumpBeforeTheFramesBehindIt",
     .gateway_chunks = {frame(9, "") + frame(0, P60)},
     .ending = Ending::itself},
    {.name = "CancelledTokenEndsThePumpSilently", .ending = Ending::token},
    {.name = "EndOfTheGatewayStream",
     .ending = Ending::gateway_closed,
     .stdout_lines = {"reading tls returned 0"}},
    {.name = "FailedGatewayRead",
     .ending = Ending::gateway_fails,
     .error = "Error reading tls",
     .stderr_lines = {"error reading tls: " + kReset.message()}},
    {.name = "EndOfTheAdapterPackets",
     .ending = Ending::adapter_closed,
     .stdout_lines = {"reading tun returned 0"}},
    {.name = "FailedAdapterRead",
     .ending = Ending::adapter_fails,
     .error = "Error reading tun",
     .stderr_lines = {"error reading tun: " + kBadDescriptor.message()}},
    {.name = "FailedWriteIsNotCounted",
     .adapter_chunks = {P84},
     .ending = Ending::itself,
     .setup = [](PumpHarness& h) { h.gateway.fail_writes(asio::error::broken_pipe); },
     .error = "write to TLS failed"},
    {.name = "FailedFlushIsNotCounted",
     .adapter_chunks = {P84},
     .ending = Ending::itself,
     .setup = [](PumpHarness& h) { h.gateway.fail_flush(asio::error::broken_pipe); },
     .sent = kDataHeader84 + P84,
     .error = "flush failed"},
    {.name = "WriteThatDoesNotFinishTimesOut",
     .adapter_chunks = {P84},
     .ending = Ending::itself,
     .setup = [](PumpHarness& h) { h.gateway.hang_writes(true); },
     .write_timeout = 20ms,
     .error = "write to TLS timed out"},
    {.name = "FlushThatDoesNotFinishTimesOut",
     .adapter_chunks = {P84},
     .ending = Ending::itself,
     .setup = [](PumpHarness& h) { h.gateway.hang_flush(true); },
     .write_timeout = 20ms,
     .sent = kDataHeader84 + P84,
     .error = "flush timed out"},
    {.name = "FailedDpdAnswerEndsThePump",
     .gateway_chunks = {frame(3, "ab")},
     .ending = Ending::itself,
     .setup = [](PumpHarness& h) { h.gateway.fail_writes(asio::error::broken_pipe); },
     .error = "write to TLS failed",
     .stdout_lines = {"sending DPD-RESP, payload_size=2"}},
    // A batch whose write or flush misses its deadline ends the pump; the batches sent before it
    // stay counted, its own packets are not counted, and nothing is sent twice.
    {.name = "BatchCutShortByTheWriteDeadline",
     .adapter_chunks = {P84, P60},
     .ending = Ending::itself,
     .then = [](PumpHarness& h) { h.gateway.hang_writes(true); },
     .later_adapter_chunks = {P40, P84},
     .write_timeout = 20ms,
     .sent = frame(0, P84) + frame(0, P60),
     .bytes_in = 144,
     .error = "write to TLS timed out"},
    {.name = "BatchCutShortByTheFlushDeadline",
     .adapter_chunks = {P84},
     .ending = Ending::itself,
     .then = [](PumpHarness& h) { h.gateway.hang_flush(true); },
     .later_adapter_chunks = {P40, P60},
     .write_timeout = 20ms,
     .sent = frame(0, P84) + frame(0, P40) + frame(0, P60),
     .bytes_in = 84,
     .error = "flush timed out"},
    // The adapter's end or failure behind waiting packets comes after those packets have gone out.
    {.name = "AdapterEndBehindABatch",
     .adapter_chunks = {P84, P40},
     .ending = Ending::adapter_closed,
     .sent = frame(0, P84) + frame(0, P40),
     .bytes_in = 124,
     .stdout_lines = {"reading tun returned 0"}},
    {.name = "AdapterFailureBehindABatch",
     .adapter_chunks = {P84, P40},
     .ending = Ending::adapter_fails,
     .sent = frame(0, P84) + frame(0, P40),
     .bytes_in = 124,
     .error = "Error reading tun",
     .stderr_lines = {"error reading tun: " + kBadDescriptor.message()}},
    // Answers to the gateway sit between the batches in the order the cycles took them.
    {.name = "AnswersAndBatchesKeepTheirOrder",
     .adapter_chunks = {P84, P60},
     .then = [](PumpHarness& h) { h.gateway.feed(frame(7, "") + frame(0, P40) + frame(3, "ab")); },
     .later_adapter_chunks = {P40, V6},
     .later_gateway_chunks = {frame(3, "cd")},
     .sent = frame(0, P84) + frame(0, P60) + kKeepAlive + frame(4, "ab") + frame(0, P40) + frame(0, V6) +
             frame(4, "cd"),
     .packets = {P40},
     .bytes_in = 232,
     .bytes_out = 40,
     .flushes = 5,
     .stdout_lines = {"sending DPD-RESP, payload_size=2", "sending DPD-RESP, payload_size=2"}},
    {.name = "RefusedAdapterWriteIsNotCounted",
     .gateway_chunks = {frame(0, P40)},
     .ending = Ending::itself,
     .setup = [](PumpHarness& h) { h.adapter.refuse_writes(asio::error::no_buffer_space); },
     .error = "write to tun failed"},
};

class RelayTunnelCase : public testing::TestWithParam<PumpCase> {};

TEST_P(RelayTunnelCase, HandlesItsInputAndEndsAsExpected)
{
    const auto& c = GetParam();
    PumpHarness h;
    if (c.setup) {
        c.setup(h);
    }
    for (const auto& chunk : c.adapter_chunks) {
        h.adapter.feed(chunk);
    }
    for (const auto& chunk : c.gateway_chunks) {
        h.gateway.feed(chunk);
    }
    h.start(c.write_timeout);
    if (c.then) {
        c.then(h);
        h.settle();
    }
    for (const auto& chunk : c.later_adapter_chunks) {
        h.adapter.feed(chunk);
    }
    h.settle();
    for (const auto& chunk : c.later_gateway_chunks) {
        h.gateway.feed(chunk);
    }
    h.settle();
    if (c.ending != Ending::itself) {
        ASSERT_FALSE(h.ended()) << "the input alone ended the pump";
    }
    switch (c.ending) {
    case Ending::itself:
        break;
    case Ending::token:
        h.token->cancel();
        break;
    case Ending::adapter_closed:
        h.adapter.close();
        break;
    case Ending::adapter_fails:
        h.adapter.fail_reads(kBadDescriptor);
        break;
    case Ending::gateway_closed:
        h.gateway.close();
        break;
    case Ending::gateway_fails:
        h.gateway.fail_reads(kReset);
        break;
    }
    const auto result = h.finish();

    if (c.error) {
        EXPECT_EQ(result, std::unexpected(*c.error));
    } else {
        EXPECT_TRUE(result.has_value()) << result.error();
    }
    EXPECT_EQ(h.gateway.written(), c.sent);
    // Each frame goes to the stream as a message of its own, which TLS makes a record of its own.
    for (const auto& message : h.gateway.messages()) {
        EXPECT_TRUE(is_one_whole_frame(message)) << "a message of " << message.size() << " bytes";
    }
    EXPECT_EQ(h.adapter.packets(), c.packets);
    EXPECT_EQ(h.bytes_in->load(), c.bytes_in);
    EXPECT_EQ(h.bytes_out->load(), c.bytes_out);
    if (c.flushes) {
        EXPECT_EQ(h.gateway.flushes(), *c.flushes);
    }
    EXPECT_EQ(h.stdout_lines(), c.stdout_lines);
    EXPECT_EQ(h.stderr_lines(), c.stderr_lines);

    // Whatever the end, the pump let go of everything it was handed, the adapter before the stream.
    EXPECT_EQ(h.released, (std::vector<std::string>{"adapter", "stream"}));
    EXPECT_EQ(h.token.use_count(), 1);
    EXPECT_EQ(h.bytes_in.use_count(), 1);
    EXPECT_EQ(h.bytes_out.use_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayTunnelCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halvane::engine::test
