// Exchanges over a real TLS connection to a loopback server whose certificate the client checks.
#include "http/http_connection.hpp"
#include "io/tls_gateway_stream.hpp"
#include "run_awaitable.hpp"
#include "test_pki.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

namespace halvane::engine::test {
namespace {

using asio::ip::tcp;
using ServerStream = asio::ssl::stream<tcp::socket>;

const std::string login_request =
    "POST /auth HTTP/1.1\r\nHost: localhost:4443\r\nConnection: keep-alive\r\nContent-Length: 6\r\n\r\n<auth>";
const std::string tunnel_request =
    "CONNECT /CSCOSSLC/tunnel HTTP/1.1\r\nHost: localhost:4443\r\nConnection: keep-alive\r\n"
    "Cookie: webvpnc=session;\r\n\r\n";
const std::string tunnel_data = std::string("STF\x01\x00\x00\x03\x00", 8);

// A TLS server on an ephemeral loopback port with a fresh test certificate, and a client that
// verifies it against the test authority for the name "localhost".
class TlsLoopback : public testing::Test {
protected:
    TlsLoopback()
    {
        server_tls.use_certificate_chain(asio::buffer(pki.server_certificate));
        server_tls.use_private_key(asio::buffer(pki.server_key), asio::ssl::context::pem);
        client_tls.add_certificate_authority(asio::buffer(pki.ca_certificate));
        client_tls.set_verify_mode(asio::ssl::verify_peer);
    }

    asio::awaitable<ServerStream> accept()
    {
        ServerStream stream(co_await acceptor.async_accept(asio::use_awaitable), server_tls);
        co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        co_return stream;
    }

    asio::awaitable<std::unique_ptr<TlsGatewayStream>> connect()
    {
        tcp::socket socket(io);
        co_await socket.async_connect(acceptor.local_endpoint(), asio::use_awaitable);
        auto shaken = co_await TlsGatewayStream::handshake(std::move(socket), client_tls, "localhost");
        if (!shaken) {
            throw boost::system::system_error(shaken.error());
        }
        co_return std::move(*shaken);
    }

    const TestPki pki = make_test_pki();
    asio::io_context io;
    asio::ssl::context server_tls{asio::ssl::context::tls_server};
    asio::ssl::context client_tls{asio::ssl::context::tls_client};
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
};

TEST_F(TlsLoopback, LoginAndTunnelRequestOnOneConnection)
{
    // The server reads each request whole and answers it: the first answer in two writes, the
    // second followed at once by the first bytes of the tunnel.
    std::vector<std::string> received;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        auto stream = co_await accept();
        const std::vector<std::pair<std::size_t, std::vector<std::string>>> exchanges{
            {login_request.size(),
             {"HTTP/1.1 200 OK\r\nSet-Cookie: webvpnc=session; Secure\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<o",
              "k>\r\n0\r\n\r\n"}},
            {tunnel_request.size(), {"HTTP/1.1 200 OK\r\nX-CSTP-Address: 192.0.2.10\r\n\r\n" + tunnel_data}},
        };
        for (const auto& [request_size, answer] : exchanges) {
            std::string request(request_size, '\0');
            co_await asio::async_read(stream, asio::buffer(request), asio::use_awaitable);
            received.push_back(request);
            for (const auto& piece : answer) {
                co_await asio::async_write(stream, asio::buffer(piece), asio::use_awaitable);
            }
        }
    }, asio::detached);

    CookieJar jar;
    std::string left_over;
    auto client = [&]() -> asio::awaitable<std::pair<HttpResult<HttpResponse>, HttpResult<HttpResponse>>> {
        auto stream = co_await connect();
        HttpConnection connection(*stream);
        auto login = co_await connection.send_request("localhost:4443", "POST", "/auth", jar, "<auth>");
        auto tunnel = co_await connection.send_request("localhost:4443", "CONNECT", "/CSCOSSLC/tunnel", jar);
        left_over = connection.buffer();
        co_return std::pair{std::move(login), std::move(tunnel)};
    };
    const auto [login, tunnel] = run_awaitable(io, client());

    ASSERT_TRUE(login) << login.error().text;
    EXPECT_EQ(login->status_code, 200);
    EXPECT_EQ(login->body, "<ok>");
    ASSERT_TRUE(tunnel) << tunnel.error().text;
    EXPECT_EQ(tunnel->status_code, 200);
    EXPECT_EQ(tunnel->headers.at("X-CSTP-Address"), std::vector<std::string>{"192.0.2.10"});
    EXPECT_EQ(tunnel->body, std::nullopt);
    EXPECT_EQ(received, (std::vector<std::string>{login_request, tunnel_request}));
    // The tunnel's first bytes came in the same TLS record as its answer: they stay unconsumed.
    EXPECT_EQ(left_over, tunnel_data);
}

TEST_F(TlsLoopback, SilentGatewayTimesOutTheHeadRead)
{
    // The server takes the request and never answers; it keeps the connection open until the
    // client has given up.
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        auto stream = co_await accept();
        std::string request(tunnel_request.size(), '\0');
        co_await asio::async_read(stream, asio::buffer(request), asio::use_awaitable);
        char byte = 0;
        co_await asio::async_read(stream, asio::buffer(&byte, 1), asio::use_awaitable);
    }, [](std::exception_ptr) {});

    CookieJar jar;
    jar.add({"webvpnc", "session", {}});
    auto client = [&]() -> asio::awaitable<HttpResult<HttpResponse>> {
        auto stream = co_await connect();
        const auto short_timeout = std::chrono::milliseconds(200);
        HttpConnection connection(*stream, HttpTimeouts{short_timeout, short_timeout, short_timeout});
        co_return co_await connection.send_request("localhost:4443", "CONNECT", "/CSCOSSLC/tunnel", jar);
    };
    const auto answer = run_awaitable(io, client());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, HttpErrorKind::timed_out);
    EXPECT_EQ(answer.error().text, "timed out");
}

// A gateway that answers with a shape that never ends and goes on sending until the client has
// gone (or, for a client that never stops, until it has sent many times the bound).
struct EndlessAnswer {
    const char* name;
    std::string start;
    char filler;
    std::string error;
    std::size_t bound;
};

class EndlessAnswerFromGateway : public TlsLoopback, public testing::WithParamInterface<EndlessAnswer> {};

TEST_P(EndlessAnswerFromGateway, FailsOnceTheBoundIsPassedAndTheClientStopsReading)
{
    const auto& shape = GetParam();
    // Small socket buffers on both ends, so that what the gateway got rid of is close to what the
    // client took from the connection.
    constexpr int socket_buffer = 16 * 1024;
    constexpr std::size_t slack = 512 * 1024;
    constexpr std::size_t flood_cap = 8 * 1024 * 1024;
    std::size_t sent = 0;
    bool client_went_away = false;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        auto stream = co_await accept();
        stream.next_layer().set_option(tcp::socket::send_buffer_size(socket_buffer));
        std::string request(tunnel_request.size(), '\0');
        co_await asio::async_read(stream, asio::buffer(request), asio::use_awaitable);
        co_await asio::async_write(stream, asio::buffer(shape.start), asio::use_awaitable);
        const std::string filler(16 * 1024, shape.filler);
        while (sent < flood_cap) {
            const auto [error, written] =
                co_await asio::async_write(stream, asio::buffer(filler), asio::as_tuple(asio::use_awaitable));
            sent += written;
            if (error) {
                client_went_away = true;
                co_return;
            }
        }
    }, asio::detached);

    CookieJar jar;
    jar.add({"webvpnc", "session", {}});
    auto client = [&]() -> asio::awaitable<HttpResult<HttpResponse>> {
        tcp::socket socket(io);
        socket.open(tcp::v4());
        socket.set_option(tcp::socket::receive_buffer_size(socket_buffer));
        co_await socket.async_connect(acceptor.local_endpoint(), asio::use_awaitable);
        auto stream = co_await TlsGatewayStream::handshake(std::move(socket), client_tls, "localhost");
        if (!stream) {
            throw boost::system::system_error(stream.error());
        }
        HttpConnection connection(**stream);
        // The connection and the stream end with this coroutine, which closes the socket.
        co_return co_await connection.send_request("localhost:4443", "CONNECT", "/CSCOSSLC/tunnel", jar);
    };
    const auto answer = run_awaitable(io, client());

    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, HttpErrorKind::invalid_data);
    EXPECT_EQ(answer.error().text, shape.error);
    EXPECT_TRUE(client_went_away);
    EXPECT_LT(sent, shape.bound + slack);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EndlessAnswerFromGateway, testing::Values(
    EndlessAnswer{"EndlessHeaderLine", "HTTP/1.1 200 OK\r\nX-Pad: ", 'h', "head too large", max_answer_head_size},
    EndlessAnswer{"LengthNear64Bits", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n", 'b',
                  "body too large", max_answer_body_size},
    EndlessAnswer{"ChunkNear64Bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n", 'c',
                  "body too large", max_answer_body_size}
), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvane::engine::test
