/*
 * Bundles an io_context, an in-memory gateway stream, an HttpConnection over that stream and a
 * cookie jar. send runs one request on the connection to completion through run_awaitable on io,
 * and passes the jar so that Set-Cookie answers fill it and later requests carry it.
 */
#pragma once

#include "http/http_connection.hpp"
#include "memory_gateway_stream.hpp"
#include "run_awaitable.hpp"

#include <chrono>

namespace halvane::engine::test {

// One HTTP connection over an in-memory gateway. Tests that wait for a time-out use the short ones.
struct ExchangeFixture {
    static constexpr auto short_timeout = std::chrono::milliseconds(100);
    static constexpr HttpTimeouts short_timeouts{short_timeout, short_timeout, short_timeout};

    explicit ExchangeFixture(HttpTimeouts timeouts = {}) : connection(gateway, timeouts) {}

    // Members are built in declaration order: io comes before the gateway that takes its executor,
    // and the gateway comes before the connection that the constructor binds to it.
    asio::io_context io;
    MemoryGatewayStream gateway{io.get_executor()};
    HttpConnection connection;
    CookieJar jar;

    HttpResult<HttpResponse> send(std::string method = "POST", std::string path = "/",
                                  std::optional<std::string> body = std::nullopt)
    {
        return run_awaitable(io, connection.send_request("vpn.example.test:443", std::move(method),
                                                         std::move(path), jar, std::move(body)));
    }
};

}  // namespace halvane::engine::test
