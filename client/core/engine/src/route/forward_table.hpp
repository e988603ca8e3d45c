#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace halvane::engine {

// What a next hop can be on Linux beyond an IPv4 router: an IPv6 router of an IPv4 route, and a
// router that the interface reaches on its link although no address of the link covers it
// ("onlink"). Elsewhere it stays empty. A row copied from another keeps it, so that a host route
// made from the default route's row goes where the default route goes.
struct NextHopDetail {
    // dwForwardNextHop is 0.0.0.0 when this is set.
    std::optional<std::array<std::uint8_t, 16>> ipv6_router;
    bool on_link = false;

    friend bool operator==(const NextHopDetail&, const NextHopDetail&) = default;
};

// One IPv4 route as the host-route logic sees it. Destination, mask and next hop hold IPv4
// addresses in network byte order; the other fields are host numbers.
struct ForwardRow {
    std::uint32_t dwForwardDest = 0;
    std::uint32_t dwForwardMask = 0;
    std::uint32_t dwForwardPolicy = 0;
    // 0.0.0.0 for a route straight onto the interface's link.
    std::uint32_t dwForwardNextHop = 0;
    std::uint32_t dwForwardIfIndex = 0;
    // forward_type_direct or forward_type_indirect.
    std::uint32_t dwForwardType = 0;
    // Who made the route, in the system's own numbering.
    std::uint32_t dwForwardProto = 0;
    std::uint32_t dwForwardAge = 0;
    std::uint32_t dwForwardNextHopAS = 0;
    // The route's preference: lower wins.
    std::uint32_t dwForwardMetric1 = 0;
    std::uint32_t dwForwardMetric2 = 0;
    std::uint32_t dwForwardMetric3 = 0;
    std::uint32_t dwForwardMetric4 = 0;
    std::uint32_t dwForwardMetric5 = 0;
    NextHopDetail next_hop_detail;

    friend bool operator==(const ForwardRow&, const ForwardRow&) = default;
};

// Route types: delivered on the interface's own link, or through a next-hop router.
inline constexpr std::uint32_t forward_type_direct = 3;
inline constexpr std::uint32_t forward_type_indirect = 4;
// The protocol of a route set by an administrator, a static route (Linux's RTPROT_STATIC). Network
// managers and DHCP clients remove routes that carry their own protocol when they renew a lease or
// reconfigure, so a route of ours must not carry theirs.
inline constexpr std::uint32_t forward_proto_static = 4;
// The value of a metric the system does not use.
inline constexpr std::uint32_t forward_metric_unused = 0xFFFFFFFF;

// Why the table could not be read, with the system's error number: the request for it was refused
// (nothing was read), or the rows could not be taken in.
struct ForwardTableReadError {
    enum class Stage { request, rows };
    Stage stage;
    std::uint32_t code;
};

// The system's IPv4 routing table, as the host-route logic needs it. Used on the engine thread only;
// every call is synchronous.
class ForwardTable {
public:
    virtual ~ForwardTable() = default;

    // Every route, in the order the system gives them (unsorted).
    virtual std::expected<std::vector<ForwardRow>, ForwardTableReadError> read() = 0;

    // Adds the route the row describes; a refusal gives the system's non-zero error number.
    virtual std::expected<void, std::uint32_t> add(const ForwardRow& row) = 0;

    // Deletes exactly the route the row describes, as read(); a refusal gives the error number.
    virtual std::expected<void, std::uint32_t> remove(const ForwardRow& row) = 0;
};

}  // namespace halvane::engine
