#pragma once

#include "route/forward_table.hpp"

namespace halvane::engine {

// The main IPv4 routing table of the calling thread's network namespace, through rtnetlink. Error
// numbers are errno values.
//
// Rows are the table's unicast routes (blackhole, unreachable and similar routes have no interface
// to copy and are left out); a route with several next hops gives one row per next hop. Destination
// and mask come from the prefix, the next hop from the gateway (0.0.0.0 for a route onto the link,
// and for one through an IPv6 router, which the next-hop detail holds with the onlink flag), metric
// 1 from the route's priority, the protocol is the kernel's route protocol (kernel, boot,
// static, dhcp, ...), and metrics 2 to 5 are unused. add() and remove() act on exactly the unicast
// route in the main table with the row's prefix, next hop, interface, priority and protocol. A
// route through a router of another family is left out, as it cannot be described.
class NetlinkForwardTable final : public ForwardTable {
public:
    std::expected<std::vector<ForwardRow>, ForwardTableReadError> read() override;
    std::expected<void, std::uint32_t> add(const ForwardRow& row) override;
    std::expected<void, std::uint32_t> remove(const ForwardRow& row) override;
};

}  // namespace halvane::engine
