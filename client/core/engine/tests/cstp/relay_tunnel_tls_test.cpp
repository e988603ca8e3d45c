#include "loopback_tls.hpp"
#include "packets.hpp"
#include "pump_on_stream.hpp"

#include "io/tls_gateway_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;

// The pump on the client's end of a real TLS connection on loopback; the test plays the gateway on
// the server's end, on the same runtime.
class RelayTunnelOverTls : public PumpOnStream {
protected:
    RelayTunnelOverTls()
    {
        auto [client_end, server_end] = tls.connect(io, io);
        client = std::move(client_end);
        server.emplace(std::move(server_end));
    }

    void start_pump(std::chrono::steady_clock::duration write_timeout = 3s)
    {
        PumpOnStream::start_pump(std::move(client), write_timeout);
    }

    void run()
    {
        io.run_for(20s);
        ASSERT_TRUE(result.has_value()) << "the pump did not end";
    }

    LoopbackTls tls;
    std::unique_ptr<TlsGatewayStream> client;
    std::optional<TlsStream> server;
};

// Reads the client's frames until `wanted` whole ones have arrived, record by record as a gateway
// does, which takes every record as exactly one whole frame; gives the data payloads and counts the
// answers.
struct ClientFrames {
    std::vector<std::string> data;
    std::vector<std::string> dpd_answers;
    std::size_t keep_alives = 0;
    [[nodiscard]] std::size_t count() const { return data.size() + dpd_answers.size() + keep_alives; }
};

asio::awaitable<ClientFrames> read_client_frames(TlsStream& server, std::size_t wanted)
{
    ClientFrames frames;
    while (frames.count() < wanted) {
        const auto record = co_await read_record(server);
        if (!is_one_whole_frame(record)) {
            ADD_FAILURE() << "a record of " << record.size() << " bytes that is not one whole frame";
            co_return frames;
        }
        const auto payload = record.substr(8);
        switch (record[6]) {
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
            ADD_FAILURE() << "unexpected frame type " << int(record[6]);
        }
    }
    co_return frames;
}

TEST_F(RelayTunnelOverTls, CarriesPacketsBothWaysAndAnswersTheGateway)
{
    std::mt19937 random(42);
    auto size_between = [&](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    };
    std::vector<std::string> outgoing;
    std::uint64_t outgoing_bytes = 0;
    for (int i = 0; i < 2000; ++i) {
        outgoing.push_back(ipv4_packet(size_between(20, 1500), static_cast<char>('a' + i % 26)));
        adapter.feed(outgoing.back());
        outgoing_bytes += outgoing.back().size();
    }
    std::vector<std::string> incoming;
    std::vector<std::string> dpd_requests;
    std::size_t keep_alives = 0;
    std::string gateway_bytes;
    std::uint64_t incoming_bytes = 0;
    for (int i = 0; i < 2000; ++i) {
        if (i % 100 == 0) {
            dpd_requests.push_back(std::string(size_between(0, 100), 'd'));
            gateway_bytes += frame(3, dpd_requests.back());
        } else if (i % 100 == 50) {
            ++keep_alives;
            gateway_bytes += frame(7, "");
        } else {
            incoming.push_back(std::string(size_between(1, 1500), static_cast<char>('A' + i % 26)));
            gateway_bytes += frame(0, incoming.back());
            incoming_bytes += incoming.back().size();
        }
    }

    // The gateway writes and reads at once; once everything has crossed both ways, whichever side
    // finishes last ends the tunnel with a disconnect frame (and a data frame that must not arrive).
    ClientFrames received;
    bool writes_done = false;
    bool reads_done = false;
    auto send_disconnect = [&]() -> asio::awaitable<void> {
        const auto bye = frame(5, "") + frame(0, "never written");
        co_await asio::async_write(*server, asio::buffer(bye), asio::use_awaitable);
    };
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        for (std::size_t at = 0; at < gateway_bytes.size();) {
            const auto size = std::min(size_between(1, 20000), gateway_bytes.size() - at);
            co_await asio::async_write(*server, asio::buffer(gateway_bytes.data() + at, size), asio::use_awaitable);
            at += size;
        }
        writes_done = true;
        if (reads_done) {
            co_await send_disconnect();
        }
    }, asio::detached);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        received = co_await read_client_frames(*server, outgoing.size() + dpd_requests.size() + keep_alives);
        reads_done = true;
        if (writes_done) {
            co_await send_disconnect();
        }
    }, asio::detached);
    start_pump();
    run();

    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(received.data, outgoing);
    EXPECT_EQ(received.dpd_answers, dpd_requests);
    EXPECT_EQ(received.keep_alives, keep_alives);
    EXPECT_EQ(adapter.packets(), incoming);
    EXPECT_EQ(bytes_in->load(), outgoing_bytes);
    EXPECT_EQ(bytes_out->load(), incoming_bytes);
    EXPECT_EQ(released, std::vector<std::string>{"adapter"});
}

TEST_F(RelayTunnelOverTls, GatewayClosingWithItsClosingAlertIsACleanEnd)
{
    const auto packet = ipv4_packet(100);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        const auto data = frame(0, packet);
        co_await asio::async_write(*server, asio::buffer(data), asio::use_awaitable);
        // Sends the TLS closing alert; the wait for the client's own alert ends with the connection.
        co_await server->async_shutdown(asio::as_tuple(asio::use_awaitable));
        server->next_layer().close();
    }, asio::detached);
    start_pump();
    run();

    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(adapter.packets(), std::vector<std::string>{packet});
    EXPECT_EQ(sink.out(), "reading tls returned 0\n");
    EXPECT_EQ(sink.err(), "");
}

// A gateway whose process for the session died ends the TCP connection without the alert, or
// resets it: the tunnel failed, which the run answers by reconnecting.
class RelayTunnelOverTlsCutOff : public RelayTunnelOverTls, public testing::WithParamInterface<bool> {};

TEST_P(RelayTunnelOverTlsCutOff, ConnectionEndingWithoutTheClosingAlertIsAnError)
{
    const bool reset = GetParam();
    const auto packet = ipv4_packet(100);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        const auto data = frame(0, packet);
        co_await asio::async_write(*server, asio::buffer(data), asio::use_awaitable);
        if (reset) {
            server->next_layer().set_option(asio::socket_base::linger(true, 0));
        }
        server->next_layer().close();
    }, asio::detached);
    start_pump();
    run();

    EXPECT_EQ(*result, std::unexpected(std::string("Error reading tls")));
    if (!reset) {
        // What came before the end is still delivered; a reset may discard it on the way.
        EXPECT_EQ(adapter.packets(), std::vector<std::string>{packet});
    }
    EXPECT_TRUE(sink.err().starts_with("error reading tls: ")) << sink.err();
    EXPECT_EQ(sink.out(), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, RelayTunnelOverTlsCutOff, testing::Bool(),
                         [](const auto& info) { return info.param ? "Reset" : "TcpEnd"; });

TEST_F(RelayTunnelOverTls, CancellingFromAnotherThreadStopsTheReadsInFlight)
{
    start_pump();
    // Once nothing is left to run, the pump waits in its reads.
    io.poll();
    ASSERT_FALSE(result.has_value());
    std::thread disconnect([this] { token->cancel(); });
    run();
    disconnect.join();

    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(sink.out(), "");
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(RelayTunnelOverTls, GatewayThatStopsReadingMakesTheWriteTimeOut)
{
    // Small socket buffers, so that a gateway that reads nothing stops the pump's writes quickly.
    auto [client_end, server_end] = tls.connect(io, io, [](asio::ip::tcp::socket& socket) {
        socket.set_option(asio::socket_base::send_buffer_size(4096));
    });
    client = std::move(client_end);
    server.emplace(std::move(server_end));
    server->next_layer().set_option(asio::socket_base::receive_buffer_size(4096));
    for (int i = 0; i < 3000; ++i) {
        adapter.feed(ipv4_packet(1400));
    }
    start_pump(200ms);
    const auto started = std::chrono::steady_clock::now();
    run();

    EXPECT_EQ(*result, std::unexpected(std::string("write to TLS timed out")));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    EXPECT_LT(bytes_in->load(), 3000u * 1400u);
    EXPECT_EQ(bytes_in->load() % 1400, 0u);
}

}  // namespace
}  // namespace halvane::engine::test
