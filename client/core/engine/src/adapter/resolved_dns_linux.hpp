#pragma once

#include <boost/asio/ip/address.hpp>

#include <expected>
#include <string>
#include <vector>

namespace halvane::engine {

namespace asio = boost::asio;

// In the last two outcomes the servers were not set anywhere.
struct DnsHandoff {
    enum class Outcome {
        applied,
        // No system bus, or systemd-resolved is not running on it.
        resolver_absent,
        // There is a system bus but it could not be opened; `bus_failure` says why.
        bus_unreachable,
    };
    Outcome outcome;
    std::string bus_failure;
};

// Hands the DNS servers of the link `if_index` to systemd-resolved over the system bus, in the
// order given. A resolver that is not running is never started for this. A resolver that is there
// but refuses gives its reason as the error.
std::expected<DnsHandoff, std::string> hand_dns_to_resolved(int if_index,
                                                            const std::vector<asio::ip::address>& servers);

}  // namespace halvane::engine
