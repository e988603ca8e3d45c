#pragma once

#include <boost/asio/ip/address.hpp>

#include <expected>
#include <string>
#include <vector>

namespace halvane::engine {

namespace asio = boost::asio;

enum class DnsHandoff {
    applied,
    // No system bus, or no systemd-resolved on it: the servers were not set anywhere.
    resolver_absent,
};

// Hands the DNS servers of the link `if_index` to systemd-resolved over the system bus, in the
// order given. A resolver that is there but refuses gives its reason as the error.
std::expected<DnsHandoff, std::string> hand_dns_to_resolved(int if_index,
                                                            const std::vector<asio::ip::address>& servers);

}  // namespace halvane::engine
