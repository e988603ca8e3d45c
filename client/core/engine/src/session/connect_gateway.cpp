/*
 * Builds the TLS client context and opens a verified TLS connection to the gateway.
 * connect_gateway resolves the gateway text and tries each endpoint in turn through try_address.
 * try_address runs the TCP connect and the TLS handshake, each under its own time-out. The first
 * endpoint that succeeds is returned together with its address, and before each attempt the
 * optional callback removes that endpoint's host route.
 */
#include "session/connect_gateway.hpp"

#include "io/with_timeout.hpp"
#include "session/gateway_address.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <openssl/ssl.h>

namespace halvane::engine {

asio::ssl::context make_tls_client_context()
{
    asio::ssl::context tls(asio::ssl::context::tls_client);
    // set_default_verify_paths loads the system trust store; verify_peer makes the handshake fail
    // when the chain does not verify.
    tls.set_default_verify_paths();
    tls.set_verify_mode(asio::ssl::verify_peer);
    // TLS 1.2 is the lowest version offered: 1.0 and 1.1 are deprecated, and the system's OpenSSL
    // refuses them at its default security level whatever is set here.
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    return tls;
}

namespace {

// One address: TCP within the connect time-out, then the handshake within its own.
asio::awaitable<std::unique_ptr<TlsGatewayStream>> try_address(const asio::ip::tcp::endpoint& endpoint,
                                                               const std::string& server_name,
                                                               asio::ssl::context& tls,
                                                               const SessionSettings& settings)
{
    asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
    auto connected =
        co_await with_timeout(settings.connect_timeout, socket.async_connect(endpoint, asio::as_tuple(asio::use_awaitable)));
    // An empty result means the time-out passed; a set first tuple element is the connect error.
    // Either one moves on to the next address.
    if (!connected || std::get<0>(*connected)) {
        co_return nullptr;
    }
    auto shaken = co_await with_timeout(settings.handshake_timeout,
                                        TlsGatewayStream::handshake(std::move(socket), tls, server_name));
    // The outer result is empty on time-out, and the inner one is false when the handshake failed.
    if (!shaken || !*shaken) {
        co_return nullptr;
    }
    // Unwraps the time-out result, then the handshake result, and moves the stream out.
    co_return std::move(**shaken);
}

}  // namespace

asio::awaitable<std::expected<GatewayConnection, std::string>> connect_gateway(std::string_view gateway,
                                                                               asio::ssl::context& tls,
                                                                               const SessionSettings& settings)
{
    const auto endpoints = resolve_gateway(gateway);
    if (!endpoints) {
        co_return std::unexpected(endpoints.error());
    }
    const std::string server_name(tls_server_name(gateway));
    for (const auto& endpoint : *endpoints) {
        // The removal callback may be unset, and its result is ignored, so a failed removal does
        // not stop the attempt.
        if (settings.host_routes.remove) {
            (void)settings.host_routes.remove(endpoint.address().to_string());
        }
        auto stream = co_await try_address(endpoint, server_name, tls, settings);
        if (stream) {
            co_return GatewayConnection{std::move(stream), endpoint.address()};
        }
    }
    // Errors from the single attempts are not kept; every failure gives this one text.
    co_return std::unexpected("failed to establish TLS connection");
}

}  // namespace halvane::engine
