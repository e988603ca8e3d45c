// The product's TLS stream against asio's TLS server on loopback, with a certificate the client checks.
#include "io/tls_gateway_stream.hpp"
#include "loopback_tls.hpp"
#include "test_pki.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace halvane::engine::test {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

// Awaitable token that returns the error code as part of a tuple instead of throwing; the server's
// shutdown uses it so a shutdown ending in error stays inside the coroutine.
constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

// seed + 7i repeats every 256 bytes, and the i / 251 term shifts each later stretch so offsets 256
// apart differ: with seed 1, byte 0 is 1 and byte 256 is (1 + 1792 + 1) mod 256 = 2.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    }
    return bytes;
}

// Calls read_some until size bytes are in, since one call may return fewer; a failed read is
// thrown as system_error, so the caller gets every byte or an exception.
asio::awaitable<std::vector<std::uint8_t>> read_exactly(GatewayStream& stream, std::size_t size)
{
    std::vector<std::uint8_t> got(size);
    for (std::size_t at = 0; at < size;) {
        const auto n = co_await stream.read_some(asio::buffer(got.data() + at, size - at));
        if (!n) {
            throw boost::system::system_error(n.error());
        }
        at += *n;
    }
    co_return got;
}

class TlsGatewayStreamTest : public testing::Test {
protected:
    // Returns when io runs out of work or after 20 seconds, so a stalled coroutine leaves its
    // result unset and fails the checks instead of hanging.
    void run() { io.run_for(20s); }

    asio::io_context io;
    LoopbackTls tls;
};

TEST_F(TlsGatewayStreamTest, AReadHandsOverEveryRecordThatHasArrived)
{
    auto [client, server] = tls.connect(io, io);
    // Three records from the server's side, small enough to be in flight together.
    const auto sent = pattern(15'000, 1);
    for (std::size_t at = 0; at < sent.size(); at += 5'000) {
        asio::write(server, asio::buffer(sent.data() + at, 5'000));
    }

    // Larger than all three records together, so only what has arrived limits the read: one
    // read_some must return 15,000 bytes, not the first record's 5,000.
    std::vector<std::uint8_t> got(65'536);
    std::optional<IoResult<std::size_t>> first;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { first = co_await client->read_some(asio::buffer(got)); },
                   asio::detached);
    run();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, sent.size());
    got.resize(**first);
    EXPECT_EQ(got, sent);
}

TEST_F(TlsGatewayStreamTest, CarriesMegabytesBothWaysAtOnce)
{
    // More than the sockets hold, in both directions together: writes wait for the peer while the
    // same stream goes on reading.
    constexpr std::size_t kSize = 3 * 1024 * 1024;
    // A 16 KiB send buffer keeps the kernel from absorbing 3 MiB, so the writers must wait for the
    // other side to read.
    auto [client, server] = tls.connect(io, io, [](tcp::socket& socket) {
        socket.set_option(asio::socket_base::send_buffer_size(16 * 1024));
    });
    const auto upward = pattern(kSize, 3);
    const auto downward = pattern(kSize, 5);
    std::vector<std::uint8_t> at_server(kSize);
    std::vector<std::uint8_t> at_client;
    bool client_wrote = false;

    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        co_await asio::async_write(server, asio::buffer(downward), asio::use_awaitable);
    }, asio::detached);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        co_await asio::async_read(server, asio::buffer(at_server), asio::use_awaitable);
    }, asio::detached);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        // Pieces of uneven sizes, none a multiple of a record.
        for (std::size_t at = 0, piece = 1000; at < kSize; at += piece, piece = piece * 3 % 200'003 + 1) {
            // Pieces run 1000, 3001, 9004, 27013, 81040, 43118 and on, never above 200003; the
            // last is cut to what is left so they sum to exactly kSize.
            piece = std::min(piece, kSize - at);
            const auto written = co_await client->write_message(asio::buffer(upward.data() + at, piece));
            // A failed write returns with client_wrote still false, which the check after run()
            // reports.
            if (!written) {
                co_return;
            }
        }
        client_wrote = true;
    }, asio::detached);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { at_client = co_await read_exactly(*client, kSize); },
                   asio::detached);
    run();

    EXPECT_TRUE(client_wrote);
    // Using == inside EXPECT_TRUE keeps a mismatch from printing two 3 MiB vectors.
    EXPECT_TRUE(at_server == upward);
    EXPECT_TRUE(at_client == downward);
}

TEST_F(TlsGatewayStreamTest, EachMessageOfAWriteIsARecordOfItsOwn)
{
    auto [client, server] = tls.connect(io, io);
    // Sizes around the frames of a tunnel and up to the largest record, many to one write.
    std::vector<std::vector<std::uint8_t>> messages;
    for (int round = 0; round < 20; ++round) {
        // 20 rounds of 8 sizes give 160 messages for one write_messages call; 16,384 is the most
        // plaintext one TLS record can carry.
        for (const std::size_t size : {1, 8, 28, 1480, 16'384, 7, 9'000, 1'500}) {
            messages.push_back(pattern(size, static_cast<std::uint8_t>(messages.size())));
        }
    }
    std::vector<asio::const_buffer> buffers;
    for (const auto& message : messages) {
        buffers.emplace_back(asio::buffer(message));
    }
    std::optional<IoResult<void>> written;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { written = co_await client->write_messages(buffers); },
                   asio::detached);
    std::vector<std::string> records;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        // One record per loop; a message split over records or merged with another would make some
        // record differ from its message.
        while (records.size() < messages.size()) {
            records.push_back(co_await read_record(server));
        }
    }, asio::detached);
    run();

    ASSERT_TRUE(written && *written);
    ASSERT_EQ(records.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(records[i], std::string(messages[i].begin(), messages[i].end())) << "message " << i;
    }
}

TEST_F(TlsGatewayStreamTest, OnlyTheGatewaysClosingAlertIsTheEnd)
{
    auto [client, server] = tls.connect(io, io);
    const auto sent = pattern(100, 9);
    std::optional<IoResult<std::size_t>> after;
    std::vector<std::uint8_t> got;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        co_await asio::async_write(server, asio::buffer(sent), asio::use_awaitable);
        // After the data comes the closing alert; the shutdown's outcome is not checked.
        co_await server.async_shutdown(as_result);
    }, asio::detached);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        got = co_await read_exactly(*client, sent.size());
        std::array<std::uint8_t, 16> more{};
        // Every byte sent has been read, so this read must end the stream, reported as eof rather
        // than another error.
        after = co_await client->read_some(asio::buffer(more));
        io.stop();  // the server's shutdown would wait for a closing alert in return
    }, asio::detached);
    run();

    EXPECT_EQ(got, sent);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, std::unexpected(boost::system::error_code(asio::error::eof)));
}

// The handshake on its own, against a server whose certificate names localhost and 127.0.0.1.
struct NameCase {
    const char* server_name;
    // Whether the client's context gets the test authority's certificate; without it the server's
    // certificate cannot be verified.
    bool trusted_authority;
    bool accepted;
};

class TlsHandshake : public testing::TestWithParam<NameCase> {};

TEST_P(TlsHandshake, AcceptsOnlyATrustedCertificateForTheName)
{
    const auto& param = GetParam();
    const auto pki = make_test_pki();
    asio::io_context io;
    asio::ssl::context server_tls(asio::ssl::context::tls_server);
    server_tls.use_certificate_chain(asio::buffer(pki.server_certificate));
    server_tls.use_private_key(asio::buffer(pki.server_key), asio::ssl::context::pem);
    asio::ssl::context client_tls(asio::ssl::context::tls_client);
    client_tls.set_verify_mode(asio::ssl::verify_peer);
    if (param.trusted_authority) {
        client_tls.add_certificate_authority(asio::buffer(pki.ca_certificate));
    }

    // Port 0 has the system choose a free port; the blocking connect then completes against the
    // listen backlog before the accept below.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    tcp::socket socket(io);
    socket.connect(acceptor.local_endpoint());
    TlsStream server(acceptor.accept(), server_tls);
    // The server's handshake blocks, so it runs on its own thread while this one runs io for the
    // client; its outcome is not checked, only the client's result is.
    std::thread server_side([&] {
        boost::system::error_code ignored;
        server.handshake(asio::ssl::stream_base::server, ignored);
    });
    auto shaken = asio::co_spawn(io, TlsGatewayStream::handshake(std::move(socket), client_tls, param.server_name),
                                 asio::use_future);
    io.run_for(10s);
    const auto result = shaken.get();
    // A refused certificate makes the client send an alert, which ends the server's handshake too.
    server_side.join();

    EXPECT_EQ(result.has_value(), param.accepted);
    if (!param.accepted && !result) {
        EXPECT_NE(result.error().message().find("certificate verify failed"), std::string::npos)
            << result.error().message();
    }
}

INSTANTIATE_TEST_SUITE_P(Names, TlsHandshake,
                         testing::Values(NameCase{"localhost", true, true}, NameCase{"127.0.0.1", true, true},
                                         NameCase{"gateway.example", true, false},
                                         NameCase{"127.0.0.2", true, false}, NameCase{"localhost", false, false}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.server_name) +
                                                (info.param.trusted_authority ? "" : "_untrusted");
                             for (auto& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace halvane::engine::test
