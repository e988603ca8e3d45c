// The request bytes on the wire and the sending step of an exchange.
#include "exchange_fixture.hpp"

#include <boost/asio/error.hpp>

#include <gtest/gtest.h>

namespace halvane::engine::test {
namespace {

// No Content-Length and no chunked coding, so the answer ends with its head and the exchange
// completes.
constexpr std::string_view answer_without_body = "HTTP/1.1 200 OK\r\n\r\n";

// The login's first body: 178 bytes.
const std::string init_body =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!DOCTYPE config-auth SYSTEM \"config-auth.dtd\">\r\n"
    "<config-auth client=\"vpn\" type=\"init\">\r\n"
    "<version who=\"vpn\">v0.1</version>\r\n"
    "</config-auth>";

// With a body and an empty jar, the request has the request line, Host, Connection: keep-alive and
// Content-Length but no Cookie line, and it is flushed once.
TEST(HttpRequest, PostWithEmptyJarSendsLengthAndBodyOnly)
{
    // Guards the 178 written into the expected bytes below.
    ASSERT_EQ(init_body.size(), 178u);
    ExchangeFixture exchange;
    exchange.gateway.feed(answer_without_body);
    ASSERT_TRUE(exchange.send("POST", "/", init_body));
    EXPECT_EQ(exchange.gateway.written(),
              "POST / HTTP/1.1\r\n"
              "Host: vpn.example.test:443\r\n"
              "Connection: keep-alive\r\n"
              "Content-Length: 178\r\n"
              "\r\n" + init_body);
    EXPECT_EQ(exchange.gateway.flushes(), 1u);
}

// With no body there is no Content-Length. The cookie goes out as name=value only, without its
// attributes, and the line ends in a semicolon.
TEST(HttpRequest, TunnelRequestWithOneCookieEndsTheCookieLineInSemicolon)
{
    ExchangeFixture exchange;
    exchange.jar.add({"webvpnc", "bu:0/&p:t", {{"Path", "/"}, {"Secure", ""}}});
    exchange.gateway.feed(answer_without_body);
    ASSERT_TRUE(exchange.send("CONNECT", "/CSCOSSLC/tunnel"));
    EXPECT_EQ(exchange.gateway.written(),
              "CONNECT /CSCOSSLC/tunnel HTTP/1.1\r\n"
              "Host: vpn.example.test:443\r\n"
              "Connection: keep-alive\r\n"
              "Cookie: webvpnc=bu:0/&p:t;\r\n"
              "\r\n");
}

// An empty string body still gets Content-Length: 0, unlike no body. Cookies are joined by "; " in
// the jar's order.
TEST(HttpRequest, EveryCookieOfTheJarGoesOnOneLine)
{
    ExchangeFixture exchange;
    exchange.jar.add({"webvpn", "", {}});
    exchange.jar.add({"webvpnc", "x", {}});
    exchange.gateway.feed(answer_without_body);
    ASSERT_TRUE(exchange.send("POST", "/auth", ""));
    EXPECT_EQ(exchange.gateway.written(),
              "POST /auth HTTP/1.1\r\n"
              "Host: vpn.example.test:443\r\n"
              "Connection: keep-alive\r\n"
              "Cookie: webvpn=; webvpnc=x;\r\n"
              "Content-Length: 0\r\n"
              "\r\n");
}

// A write that never completes is cut off by the write bound. The exchange takes at least 100 ms
// and never starts a read, even though an answer is waiting.
TEST(HttpRequest, WriteThatDoesNotFinishInTimeFailsWithoutReading)
{
    ExchangeFixture exchange(ExchangeFixture::short_timeouts);
    exchange.gateway.hang_writes(true);
    exchange.gateway.feed(answer_without_body);
    const auto start = std::chrono::steady_clock::now();
    const auto answer = exchange.send();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, HttpErrorKind::timed_out);
    EXPECT_EQ(answer.error().text, "timed out");
    EXPECT_GE(std::chrono::steady_clock::now() - start, ExchangeFixture::short_timeout);
    EXPECT_EQ(exchange.gateway.reads(), 0u);
}

// Runs once with failing writes and once with a failing flush. Both must give a stream error
// carrying the reset's code and message, with no read.
TEST(HttpRequest, WriteAndFlushErrorsOfTheStreamEndTheExchange)
{
    const auto reset = make_error_code(asio::error::connection_reset);
    for (const bool in_flush : {false, true}) {
        ExchangeFixture exchange;
        if (in_flush) {
            exchange.gateway.fail_flush(reset);
        } else {
            exchange.gateway.fail_writes(reset);
        }
        exchange.gateway.feed(answer_without_body);
        const auto answer = exchange.send();
        EXPECT_FALSE(answer) << "in flush: " << in_flush;
        // Skips the error checks when the exchange wrongly succeeded, since those checks need an
        // error to inspect.
        if (answer) {
            continue;
        }
        EXPECT_EQ(answer.error().kind, HttpErrorKind::stream);
        EXPECT_EQ(answer.error().stream_error, reset);
        EXPECT_EQ(answer.error().text, reset.message());
        EXPECT_EQ(exchange.gateway.reads(), 0u);
    }
}

}  // namespace
}  // namespace halvane::engine::test
