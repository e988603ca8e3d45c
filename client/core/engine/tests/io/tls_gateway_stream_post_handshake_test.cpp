// The product's TLS stream against a gateway that uses what TLS 1.3 allows after the handshake:
// tickets in pieces, key updates, and records that fail, each sent exactly when the test says.
#include "held_records_tls_server.hpp"
#include "io/tls_gateway_stream.hpp"
#include "loopback_tls.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;
using asio::ip::tcp;
using Bytes = HeldRecordsTlsServer::Bytes;

Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

void require(bool holds, std::string_view what)
{
    if (!holds) {
        throw std::runtime_error(std::string(what));
    }
}

// One read, with room for more than the test sends at a time.
asio::awaitable<Bytes> read_piece(GatewayStream& stream)
{
    Bytes got(4096);
    const auto n = co_await stream.read_some(asio::buffer(got));
    require(n.has_value(), "read: " + (n ? std::string() : n.error().message()));
    got.resize(*n);
    co_return got;
}

asio::awaitable<void> write(GatewayStream& stream, std::string_view text)
{
    const auto written = co_await stream.write_message(asio::buffer(text));
    require(written.has_value(), "write: " + (written ? std::string() : written.error().message()));
}

class TlsGatewayStreamAfterHandshake : public testing::Test {
protected:
    // Both handshakes over loopback, the server's session set up by its context first.
    void connect()
    {
        auto connection = connect_held_records(io, tls);
        client = std::move(connection.client);
        server = std::move(connection.server);
    }

    // Runs the test's conversation to its end, with a bound for a client that hangs.
    void run(std::function<asio::awaitable<void>()> conversation)
    {
        auto done = asio::co_spawn(io, conversation(), asio::use_future);
        io.run_for(20s);
        ASSERT_EQ(done.wait_for(0s), std::future_status::ready) << "the conversation did not finish";
        done.get();
    }

    asio::io_context io;
    LoopbackTls tls;
    std::unique_ptr<HeldRecordsTlsServer> server;
    std::unique_ptr<TlsGatewayStream> client;
};

enum class ClientRead { waiting, not_waiting };

class TicketInPieces : public TlsGatewayStreamAfterHandshake, public testing::WithParamInterface<ClientRead> {};

TEST_P(TicketInPieces, AWriteWaitsForTheRestOfTheTicketAndGoesOut)
{
    HeldRecordsTlsServer::split_tickets(tls.server_context());
    connect();

    run([&]() -> asio::awaitable<void> {
        const auto before = server->seal(bytes("A"));
        auto ticket = server->issue_ticket();
        require(ticket.size() >= 3, "the ticket fills several records");
        const auto last = ticket.back();
        ticket.pop_back();
        Bytes first_pieces = before;
        for (const auto& record : ticket) {
            first_pieces.insert(first_pieces.end(), record.begin(), record.end());
        }
        co_await server->send(first_pieces);
        // This read takes the first pieces along with the data: from here on the client's session can
        // write only once it has the whole ticket.
        const auto first = co_await read_piece(*client);
        EXPECT_EQ(first, bytes("A"));

        const auto rest = joined({last, server->seal(bytes("B"))});
        // Started after the write, so that the write meets the ticket still in pieces.
        auto write_then_release = [&]() -> asio::awaitable<void> {
            co_await (write(*client, "hello") && server->send(rest));
        };
        Bytes after;
        if (GetParam() == ClientRead::waiting) {
            // The read is first on the socket, the write waits for what it brings.
            after = co_await (read_piece(*client) && write_then_release());
        } else {
            co_await write_then_release();
            after = co_await read_piece(*client);
        }
        EXPECT_EQ(after, bytes("B"));
        const auto at_server = co_await server->read(5);
        EXPECT_EQ(at_server, bytes("hello"));
    });
}

INSTANTIATE_TEST_SUITE_P(Reads, TicketInPieces, testing::Values(ClientRead::waiting, ClientRead::not_waiting),
                         [](const auto& info) {
                             return info.param == ClientRead::waiting ? "WhileAReadWaits" : "WithNoReadWaiting";
                         });

TEST_F(TlsGatewayStreamAfterHandshake, ABadRecordAfterDataIsReportedByItsReasonOnTheNextRead)
{
    connect();
    run([&]() -> asio::awaitable<void> {
        const auto good = server->seal(bytes("good"));
        auto bad = server->seal(bytes("evil"));
        bad.back() ^= 0x01;  // in the record's authentication tag
        const auto good_then_bad = joined({good, bad});
        co_await server->send(good_then_bad);

        const auto first = co_await read_piece(*client);
        EXPECT_EQ(first, bytes("good"));
        Bytes more(16);
        const auto after = co_await client->read_some(asio::buffer(more));
        require(!after.has_value(), "the bad record was read as data");
        EXPECT_NE(after.error(), boost::system::error_code(asio::ssl::error::unexpected_result));
        EXPECT_THAT(after.error().message(), testing::HasSubstr(std::string("bad record mac")));
        // The client tells the gateway why it leaves.
        const auto told = co_await server->read_failure();
        EXPECT_THAT(told, testing::HasSubstr(std::string("bad record mac")));
    });
}

TEST_F(TlsGatewayStreamAfterHandshake, AConnectionThatJustEndsGetsNoAlert)
{
    connect();
    run([&]() -> asio::awaitable<void> {
        server->end_sending();
        Bytes more(16);
        const auto after = co_await client->read_some(asio::buffer(more));
        EXPECT_EQ(after, std::unexpected(boost::system::error_code(asio::ssl::error::stream_truncated)));
        client.reset();
        const auto told = co_await server->read_failure();
        EXPECT_EQ(told, "");
    });
}

TEST_F(TlsGatewayStreamAfterHandshake, KeyUpdateAnswersLeaveWhileTheClientOnlyReads)
{
    constexpr std::size_t kRounds = 5;
    connect();
    run([&]() -> asio::awaitable<void> {
        auto idle_client = [&]() -> asio::awaitable<void> {
            for (std::size_t round = 0; round < kRounds; ++round) {
                const auto got = co_await read_piece(*client);
                EXPECT_EQ(got, bytes("k"));
            }
        };
        auto updating_gateway = [&]() -> asio::awaitable<void> {
            for (std::size_t round = 0; round < kRounds; ++round) {
                require(SSL_key_update(server->ssl(), SSL_KEY_UPDATE_REQUESTED) == 1, "key update");
                co_await server->send(server->seal(bytes("k")));
                // The client's answer, and nothing else: it has nothing to send. Without it, the next
                // round would not start.
                co_await server->absorb();
            }
        };
        co_await (idle_client() && updating_gateway());
        // Both sides now use the keys of the last update.
        co_await write(*client, "ok");
        const auto at_server = co_await server->read(2);
        EXPECT_EQ(at_server, bytes("ok"));
    });
}

}  // namespace
}  // namespace halvane::engine::test
