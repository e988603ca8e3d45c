/*
 * Adds and removes the /32 route to the gateway through a ForwardTable. Both operations first read
 * the whole table with read_table, which turns a read failure into a fixed text and prints the
 * error number. add_host_route copies the default route with the lowest metric and gives the copy
 * the gateway as its destination. remove_host_route deletes every matching /32 row. Addresses are
 * compared as dotted text, so the caller's address string can be matched directly.
 */
#include "route/host_route.hpp"

#include <arpa/inet.h>

#include <limits>
#include <optional>

namespace halvane::engine {

namespace {

constexpr std::string_view any_address = "0.0.0.0";
constexpr std::string_view host_mask = "255.255.255.255";

// Four decimal numbers without leading zeros, the form the address texts are compared in.
std::string dotted(std::uint32_t network_order)
{
    char text[INET_ADDRSTRLEN];
    const in_addr address{.s_addr = network_order};
    return ::inet_ntop(AF_INET, &address, text, sizeof(text));
}

bool is_host_route_to(const ForwardRow& row, std::string_view address)
{
    // A text in any other form, such as IPv6, never matches, so no row counts as its host route.
    return dotted(row.dwForwardDest) == address && dotted(row.dwForwardMask) == host_mask;
}

std::expected<std::vector<ForwardRow>, std::string> read_table(ForwardTable& table, EngineSink& sink)
{
    auto rows = table.read();
    if (!rows) {
        sink.print_line(ConsoleStream::out,
                        fmt::format("GetIpForwardTable failed with error code {}", rows.error().code));
        // The error stage picks which of the two fixed texts is returned.
        return std::unexpected(rows.error().stage == ForwardTableReadError::Stage::request
                                   ? "GetIpForwardTable failed"
                                   : "Failed to GetIpForwardTable");
    }
    return std::move(*rows);
}

}  // namespace

std::expected<void, std::string> add_host_route(ForwardTable& table, std::string_view gateway_address,
                                                EngineSink& sink)
{
    const auto rows = read_table(table, sink);
    if (!rows) {
        return std::unexpected(rows.error());
    }

    std::optional<ForwardRow> best_default;
    // The strict comparison means the first row in table order wins among equal metrics. A default
    // route with metric 0xFFFFFFFF never beats the start value, so if it is the only one the
    // result is "Default gateway not found".
    auto best_metric = std::numeric_limits<std::uint32_t>::max();
    bool present = false;
    for (const auto& row : *rows) {
        // Each next hop of a multipath default route comes as its own row, so the hops compete one
        // by one.
        if (dotted(row.dwForwardDest) == any_address && dotted(row.dwForwardMask) == any_address) {
            if (row.dwForwardMetric1 < best_metric) {
                best_metric = row.dwForwardMetric1;
                best_default = row;
            }
        } else if (is_host_route_to(row, gateway_address)) {
            present = true;
        }
    }

    // An existing /32 is checked before the default route, so it counts as success even when there
    // is no default route.
    if (present) {
        return {};
    }
    if (!best_default) {
        return std::unexpected("Default gateway not found");
    }
    in_addr gateway{};
    // This check runs only after the table has been read and a default route found.
    if (::inet_pton(AF_INET, std::string(gateway_address).c_str(), &gateway) != 1) {
        // A gateway reached over IPv6 needs no IPv4 route.
        return std::unexpected("Gateway address is not IPv4");
    }

    // The copy keeps the default route's interface, next hop, metric and next-hop detail, so
    // traffic to the gateway leaves the way the default route sends it.
    auto host_route = *best_default;
    host_route.dwForwardDest = gateway.s_addr;
    // All ones is the same in either byte order.
    host_route.dwForwardMask = 0xFFFFFFFF;
    // Ours, not a copy of the default route's "dhcp" or "ra" mark, which its owner may prune.
    host_route.dwForwardProto = forward_proto_static;
    if (const auto added = table.add(host_route); !added) {
        // Without it the tunnel's own packets to the gateway may take the tunnel: worth a trace.
        sink.warn("the system refused the host route to {} (error {})", gateway_address, added.error());
        return std::unexpected("Failed to add route");
    }
    return {};
}

std::expected<void, std::string> remove_host_route(ForwardTable& table, std::string_view address,
                                                   EngineSink& sink)
{
    const auto rows = read_table(table, sink);
    if (!rows) {
        return std::unexpected(rows.error());
    }
    for (const auto& row : *rows) {
        // The loop stops at the first refusal, and rows already deleted stay deleted.
        if (is_host_route_to(row, address) && !table.remove(row)) {
            return std::unexpected("Failed to remove route");
        }
    }
    return {};
}

}  // namespace halvane::engine
