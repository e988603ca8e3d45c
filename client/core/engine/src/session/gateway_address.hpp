#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::engine {

// The addresses of a gateway text ("host:port" as the client gave it), in the system resolver's
// order. An address with a port ("192.0.2.1:443", "[2001:db8::1]:443") is taken as it is; otherwise
// the port follows the last ':' and the host before it is resolved. The error is the resolver's.
std::expected<std::vector<boost::asio::ip::tcp::endpoint>, std::string> resolve_gateway(std::string_view gateway);

// The name the TLS handshake presents and verifies: the gateway text before its first ':'.
std::string_view tls_server_name(std::string_view gateway);

}  // namespace halvane::engine
