#pragma once

#include "io/tls_gateway_stream.hpp"
#include "session/session_settings.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace halvane::engine {

// The TLS stream to the gateway and the address that its TCP connection went to.
struct GatewayConnection {
    std::unique_ptr<TlsGatewayStream> stream;
    asio::ip::address address;
};

// The client TLS settings of every run: the system's trust store (which honours SSL_CERT_FILE and
// SSL_CERT_DIR), chain verification on, TLS 1.2 or later, no client certificate.
asio::ssl::context make_tls_client_context();

// Resolves the gateway text and tries each address in order: its stale host route is removed, a TCP
// connection is opened within the connect time-out and the TLS handshake, with the text before the
// first ':' as server name and verified host name, is done within the handshake time-out. The first
// address on which both succeed wins.
asio::awaitable<std::expected<GatewayConnection, std::string>> connect_gateway(std::string_view gateway,
                                                                               asio::ssl::context& tls,
                                                                               const SessionSettings& settings);

}  // namespace halvane::engine
