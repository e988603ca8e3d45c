/*
 * Turns the headers of the gateway's tunnel answer into adapter settings. The whole answer fails
 * as bad gateway at the first address text that does not parse.
 */
#include "session/tunnel_settings.hpp"

#include <optional>
#include <string_view>

namespace halvane::engine {

namespace {

constexpr std::string_view kBadGateway = "bad gateway";

std::optional<asio::ip::address> parse_address(const std::string& text)
{
    boost::system::error_code error;
    auto address = asio::ip::make_address(text, error);
    if (error) {
        return std::nullopt;
    }
    return address;
}

std::optional<asio::ip::address> first_address(const HttpHeaders& headers, std::string_view name)
{
    const auto found = headers.find(name);
    // Only the first value of a repeated header counts, and a header present with no values counts
    // as missing.
    if (found == headers.end() || found->second.empty()) {
        return std::nullopt;
    }
    return parse_address(found->second.front());
}

}  // namespace

std::expected<AdapterSettings, std::string> adapter_settings_from(const HttpHeaders& headers)
{
    const auto address = first_address(headers, "X-CSTP-Address");
    const auto netmask = first_address(headers, "X-CSTP-Netmask");
    if (!address || !netmask) {
        return std::unexpected(std::string(kBadGateway));
    }
    AdapterSettings settings;
    settings.address = *address;
    settings.destination = *address;
    settings.netmask = *netmask;
    // No DNS header gives an empty server list; one bad value among several rejects the whole
    // answer rather than being skipped.
    if (const auto dns = headers.find("X-CSTP-DNS"); dns != headers.end()) {
        for (const auto& value : dns->second) {
            const auto server = parse_address(value);
            if (!server) {
                return std::unexpected(std::string(kBadGateway));
            }
            settings.dns_servers.push_back(*server);
        }
    }
    return settings;
}

}  // namespace halvane::engine
