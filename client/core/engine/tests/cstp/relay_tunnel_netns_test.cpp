#include "loopback_tls.hpp"
#include "network_namespace.hpp"
#include "packets.hpp"
#include "recording_sink.hpp"

#include "../adapter/udp_packets.hpp"

#include "adapter/tun_adapter_linux.hpp"
#include "cstp/relay_tunnel.hpp"
#include "io/tls_gateway_stream.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kAdapterAddress = "192.0.2.1";
// Inside the adapter's subnet, so the kernel routes traffic for it into the adapter.
constexpr auto kRemoteAddress = "192.0.2.77";
constexpr std::uint16_t kRemotePort = 9;

AdapterSettings adapter_settings()
{
    AdapterSettings settings;
    settings.address = asio::ip::make_address(kAdapterAddress);
    settings.destination = settings.address;
    settings.netmask = asio::ip::make_address("255.255.255.0");
    return settings;
}

// Loopback for the TLS connection, and no IPv6, so that the kernel sends the adapter nothing of its
// own (neighbour discovery) between the test's packets.
void prepare_namespace()
{
    ASSERT_EQ(run_command("ip link set lo up").exit_code, 0);
    for (const char* path : {"/proc/sys/net/ipv6/conf/all/disable_ipv6", "/proc/sys/net/ipv6/conf/default/disable_ipv6"}) {
        std::ofstream(path) << "1\n";
    }
    // The machine's own resolver must never hear of links in test namespaces.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/halvane-test-bus", 1);
}

// The gateway's side: waits for the client's datagram to the remote address, answers a dead-peer
// request on the way, then sends a payload that is no packet, a datagram for the adapter's address,
// and ends the tunnel. Gives the
// payload of the client's datagram.
asio::awaitable<std::string> play_gateway(TlsStream& server, std::vector<unsigned char> inbound)
{
    const auto dpd = frame(3, "ping");
    co_await asio::async_write(server, asio::buffer(dpd), asio::use_awaitable);
    std::string outbound;
    bool dpd_answered = false;
    std::array<char, 8> header{};
    while (outbound.empty() || !dpd_answered) {
        co_await asio::async_read(server, asio::buffer(header), asio::use_awaitable);
        std::vector<unsigned char> payload(static_cast<unsigned char>(header[4]) << 8 | static_cast<unsigned char>(header[5]));
        co_await asio::async_read(server, asio::buffer(payload), asio::use_awaitable);
        if (header[6] == 4) {
            dpd_answered = std::string(payload.begin(), payload.end()) == "ping";
        } else if (header[6] == 0) {
            outbound = udp_payload_to(payload, kRemoteAddress).value_or("");
        }
    }
    // A data frame whose payload is no IP packet comes first: the device refuses it, and the pump
    // drops it uncounted and goes on.
    const auto reply = frame(0, std::string("\x01not a packet", 13)) +
                       frame(0, std::string(inbound.begin(), inbound.end())) + frame(5, "");
    co_await asio::async_write(server, asio::buffer(reply), asio::use_awaitable);
    co_return outbound;
}

class RelayTunnelWithTunAdapter : public NamespaceTest {
protected:
    RelayTunnelWithTunAdapter() : NamespaceTest("pump") {}
};

// The whole path on a real system: a datagram sent by a program goes through the adapter, the pump
// and TLS to the gateway; the gateway's datagram comes back through TLS, the pump and the adapter to
// a program's socket.
TEST_F(RelayTunnelWithTunAdapter, CarriesDatagramsBetweenProgramsAndTheGateway)
{
    inside([] {
        ASSERT_NO_FATAL_FAILURE(prepare_namespace());
        asio::io_context io;
        LoopbackTls tls;
        auto [client, server] = tls.connect(io, io);
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), adapter_settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();

        UdpSocket receiver;
        auto local = endpoint(kAdapterAddress, 0);
        ASSERT_EQ(::bind(receiver.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)), 0);
        socklen_t length = sizeof(local);
        ::getsockname(receiver.fd(), reinterpret_cast<sockaddr*>(&local), &length);
        const auto inbound = udp_packet(kRemoteAddress, 4000, kAdapterAddress, ntohs(local.sin_port), "inbound");

        std::optional<std::string> outbound;
        asio::co_spawn(io, play_gateway(server, inbound), [&](std::exception_ptr failure, std::string payload) {
            EXPECT_FALSE(failure);
            outbound = payload;
        });
        std::optional<RelayResult> result;
        auto token = CancellationToken::make();
        auto bytes_in = make_byte_counter();
        auto bytes_out = make_byte_counter();
        asio::co_spawn(io,
                       relay_tunnel(std::move(*adapter), std::move(client), 3s,
                                    token, bytes_in, bytes_out, sink),
                       [&](std::exception_ptr, RelayResult outcome) { result = outcome; });
        ASSERT_NO_FATAL_FAILURE(send_udp(kRemoteAddress, kRemotePort, "outbound"));
        io.run_for(10s);

        ASSERT_TRUE(result) << "the pump did not end";
        EXPECT_TRUE(result->has_value()) << result->error();
        EXPECT_EQ(outbound, std::optional<std::string>("outbound"));
        EXPECT_EQ(sink.out(), "sending DPD-RESP, payload_size=4\n");
        EXPECT_EQ(bytes_out->load(), inbound.size());
        EXPECT_GE(bytes_in->load(), 28u + std::strlen("outbound"));
        // The pump released the adapter, which removed the device.
        EXPECT_NE(run_command("ip link show Halvane").exit_code, 0);

        const timeval limit{.tv_sec = 5, .tv_usec = 0};
        ::setsockopt(receiver.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        std::array<char, 64> received{};
        const auto n = ::recv(receiver.fd(), received.data(), received.size(), 0);
        ASSERT_GT(n, 0) << std::strerror(errno);
        EXPECT_EQ(std::string(received.data(), static_cast<std::size_t>(n)), "inbound");
    });
}

// A burst from programs leaves the adapter faster than single packets can go: the pump sends it in
// batches, and still every frame travels as a TLS record of its own, as the gateway demands.
TEST_F(RelayTunnelWithTunAdapter, ABurstReachesTheGatewayOneFramePerRecordInOrder)
{
    inside([] {
        ASSERT_NO_FATAL_FAILURE(prepare_namespace());
        asio::io_context io;
        LoopbackTls tls;
        auto [client, server] = tls.connect(io, io);
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), adapter_settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();

        // Small and MTU-sized datagrams mixed, each naming its place; all of them wait in the
        // device before the pump first reads.
        constexpr int kBurst = 240;
        constexpr std::size_t kLargestPayload = 1472 - 28;
        std::vector<std::string> sent;
        UdpSocket sender;
        const auto to = endpoint(kRemoteAddress, kRemotePort);
        for (int i = 0; i < kBurst; ++i) {
            auto payload = std::to_string(i) + ":";
            payload.resize(i % 3 == 0 ? 40 + i % 50 : kLargestPayload, static_cast<char>('a' + i % 26));
            ASSERT_EQ(::sendto(sender.fd(), payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                               sizeof(to)),
                      static_cast<ssize_t>(payload.size()))
                << std::strerror(errno);
            sent.push_back(std::move(payload));
        }

        std::optional<RelayResult> result;
        auto token = CancellationToken::make();
        std::vector<std::string> arrived;
        std::size_t records = 0;
        bool running_after_burst = false;
        asio::co_spawn(io, [&]() -> asio::awaitable<void> {
            while (arrived.size() < sent.size()) {
                const auto record = co_await read_record(server);
                ++records;
                if (!is_one_whole_frame(record)) {
                    ADD_FAILURE() << "record " << records << " of " << record.size() << " bytes is not one whole frame";
                    break;
                }
                const std::vector<unsigned char> packet(record.begin() + 8, record.end());
                if (record[6] == 0) {
                    arrived.push_back(udp_payload_to(packet, kRemoteAddress).value_or("not a datagram"));
                }
            }
            running_after_burst = !result.has_value();
            token->cancel();
        }, [](std::exception_ptr failure) { EXPECT_FALSE(failure); });
        asio::co_spawn(io,
                       relay_tunnel(std::move(*adapter), std::move(client), 3s, token, make_byte_counter(),
                                    make_byte_counter(), sink),
                       [&](std::exception_ptr, RelayResult outcome) { result = outcome; });
        io.run_for(30s);

        EXPECT_EQ(arrived, sent);
        EXPECT_EQ(records, sent.size());
        EXPECT_TRUE(running_after_burst);
        ASSERT_TRUE(result) << "the pump did not end";
        EXPECT_TRUE(result->has_value()) << result->error();
    });
}

}  // namespace
}  // namespace halvane::engine::test
