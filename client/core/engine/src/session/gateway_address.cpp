/*
 * Turns the gateway text into TCP endpoints. resolve_gateway first tries parse_socket_address,
 * which handles address literals without a lookup. Otherwise it splits the text at the last ':'
 * and resolves the host synchronously on a private io_context, returning every result in the
 * resolver's order. tls_server_name splits at the first ':' instead.
 */
#include "session/gateway_address.hpp"

#include <boost/asio/io_context.hpp>

#include <charconv>
#include <cstdint>
#include <optional>

namespace halvane::engine {

namespace asio = boost::asio;

namespace {

// "a.b.c.d:port" or "[v6]:port", the forms that need no resolver.
std::optional<asio::ip::tcp::endpoint> parse_socket_address(std::string_view text)
{
    // The last ':' is used so that the colons inside an IPv6 literal stay in the host part.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    auto host = text.substr(0, colon);
    const auto port_text = text.substr(colon + 1);
    // Brackets are removed only when both are present.
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) {
        host = host.substr(1, host.size() - 2);
    }
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // from_chars into a uint16_t rejects values above 65535 and any trailing characters; an empty
    // port is rejected as well.
    if (error != std::errc{} || end != port_text.data() + port_text.size() || port_text.empty()) {
        return std::nullopt;
    }
    boost::system::error_code parse_error;
    const auto address = asio::ip::make_address(std::string(host), parse_error);
    if (parse_error || address.is_v6() != bracketed) {
        return std::nullopt;
    }
    return asio::ip::tcp::endpoint(address, port);
}

}  // namespace

std::expected<std::vector<asio::ip::tcp::endpoint>, std::string> resolve_gateway(std::string_view gateway)
{
    if (auto endpoint = parse_socket_address(gateway)) {
        return std::vector{*endpoint};
    }
    const auto colon = gateway.rfind(':');
    if (colon == std::string_view::npos) {
        return std::unexpected("invalid socket address");
    }
    const auto port_text = gateway.substr(colon + 1);
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The same port rules as above, but this path reports a failure as a port error.
    if (error != std::errc{} || end != port_text.data() + port_text.size() || port_text.empty()) {
        return std::unexpected("invalid port value");
    }

    // The lookup blocks the calling thread until the resolver answers.
    asio::io_context resolver_context;
    asio::ip::tcp::resolver resolver(resolver_context);
    boost::system::error_code resolve_error;
    // numeric_service makes the port be taken as digits, with no service-name lookup.
    const auto results = resolver.resolve(std::string(gateway.substr(0, colon)), std::to_string(port),
                                          asio::ip::resolver_base::numeric_service, resolve_error);
    if (resolve_error) {
        return std::unexpected(resolve_error.message());
    }
    std::vector<asio::ip::tcp::endpoint> endpoints;
    for (const auto& entry : results) {
        endpoints.push_back(entry.endpoint());
    }
    return endpoints;
}

std::string_view tls_server_name(std::string_view gateway)
{
    // With no ':' find gives npos, and substr then keeps the whole text.
    return gateway.substr(0, gateway.find(':'));
}

}  // namespace halvane::engine
