/*
 * Implements the routing table over rtnetlink. read() opens a socket, sends an IPv4 RTM_GETROUTE
 * dump and hands each answer to append_rows, which keeps the main table's IPv4 unicast routes and
 * turns each next hop into a ForwardRow through through(). add() and remove() both go through
 * change_route, which rebuilds an rtmsg and its attributes from the row, so a row from read() can
 * be passed back unchanged to delete its route. Every call opens its own socket, and no state is
 * kept between calls.
 */
#include "route/forward_table_linux.hpp"

#include "netlink/netlink_socket.hpp"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace halvane::engine {

// The protocol from the shared header goes straight into rtm_protocol, so it must equal the
// kernel's number; the build stops if it does not.
static_assert(forward_proto_static == RTPROT_STATIC);

namespace {

using netlink::Attributes;
using netlink::Bytes;

// A shift by 32 is undefined for a 32-bit value, so a prefix of 0 is handled apart. Example: 24
// gives 0xFFFFFFFF << 8 = 0xFFFFFF00, which htonl turns into 255.255.255.0. Callers must keep the
// length at 32 or below, as append_rows checks.
std::uint32_t mask_of(unsigned prefix_length)
{
    return prefix_length == 0 ? 0 : htonl(0xFFFFFFFFu << (32 - prefix_length));
}

// Only contiguous masks describe a prefix the kernel can hold.
std::expected<unsigned char, std::uint32_t> prefix_length_of(std::uint32_t network_order_mask)
{
    // In host order a contiguous mask is ones followed by zeros, so ~mask + 1 has exactly one bit
    // set: 0xFFFFFF00 gives 0xFF + 1 = 0x100. A gap breaks this: 0xFF00FF00 gives 0x00FF00FF + 1 =
    // 0x00FF0100, which has several bits set and is rejected.
    const auto mask = ntohl(network_order_mask);
    // Mask 0 wraps to ~0 + 1 = 0, which has no single bit, so it needs its own test.
    if (!std::has_single_bit(~mask + 1) && mask != 0) {
        return std::unexpected(EINVAL);
    }
    // The number of ones in a contiguous mask is its prefix length: 0xFFFFFF00 gives 24,
    // 0xFFFFFFFF gives 32.
    return static_cast<unsigned char>(std::popcount(mask));
}

// A route without a router reaches its destination on the interface's own link.
bool is_direct(const ForwardRow& row)
{
    return row.dwForwardNextHop == 0 && !row.next_hop_detail.ipv6_router;
}

// A router of another family than the route's, as RTA_VIA carries it: the family, then the address.
struct Via {
    sa_family_t family;
    std::array<std::uint8_t, 16> ipv6_router;
};
// RTA_VIA is a family followed directly by the raw address bytes. This check rules out padding, so
// reading and writing a Via covers exactly those bytes.
static_assert(sizeof(Via) == sizeof(sa_family_t) + 16);

// The route through one next hop, described by the attributes of the route or of one of its paths
// and by their flags; nothing for a router of a family that a row cannot hold.
std::optional<ForwardRow> through(ForwardRow row, const Attributes& attributes, std::uint32_t if_index,
                                  unsigned flags)
{
    // The row arrives as a copy of the route's common fields. A missing RTA_GATEWAY leaves 0,
    // which marks a route onto the link.
    row.dwForwardNextHop = attributes.get<std::uint32_t>(RTA_GATEWAY).value_or(0);
    row.dwForwardIfIndex = if_index;
    // Cleared so that only this hop's own attributes and flags decide the detail.
    row.next_hop_detail = {};
    if (attributes.find(RTA_VIA)) {
        const auto via = attributes.get<Via>(RTA_VIA);
        // A via that cannot be read as a Via, or that is not IPv6, skips only this hop. The rest
        // of the read goes on.
        if (!via || via->family != AF_INET6) {
            return std::nullopt;
        }
        row.dwForwardNextHop = 0;
        row.next_hop_detail.ipv6_router = via->ipv6_router;
    }
    // For a single-path route the flags are rtm_flags; for one hop of a multipath route they are
    // that hop's rtnh_flags.
    row.next_hop_detail.on_link = (flags & RTNH_F_ONLINK) != 0;
    // Decided after the via step, so a route through an IPv6 router counts as indirect.
    row.dwForwardType = is_direct(row) ? forward_type_direct : forward_type_indirect;
    return row;
}

// One row per next hop of a route that spreads its traffic over several.
std::expected<void, int> append_next_hops(const ForwardRow& route, Bytes next_hops, std::vector<ForwardRow>& rows)
{
    // Each rtnexthop header is followed by its own attributes inside rtnh_len. Trailing bytes
    // shorter than a header are ignored.
    while (next_hops.size() >= sizeof(rtnexthop)) {
        rtnexthop next_hop;
        std::memcpy(&next_hop, next_hops.data(), sizeof(next_hop));
        // A length below the header size or past the remaining bytes is malformed. It ends the
        // whole dump with EBADMSG and keeps the subspan below in bounds.
        if (next_hop.rtnh_len < sizeof(rtnexthop) || next_hop.rtnh_len > next_hops.size()) {
            return std::unexpected(EBADMSG);
        }
        const auto attributes =
            Attributes::parse(next_hops.subspan(sizeof(rtnexthop), next_hop.rtnh_len - sizeof(rtnexthop)));
        if (!attributes) {
            return std::unexpected(attributes.error());
        }
        const auto row =
            through(route, *attributes, static_cast<std::uint32_t>(next_hop.rtnh_ifindex), next_hop.rtnh_flags);
        if (row) {
            rows.push_back(*row);
        }
        // The next hop starts at the aligned length (a length of 14 moves on by 16). The last hop
        // may lack its padding, so the step is clamped to the bytes that remain.
        next_hops = next_hops.subspan(std::min<std::size_t>(RTNH_ALIGN(next_hop.rtnh_len), next_hops.size()));
    }
    return {};
}

std::expected<void, int> append_rows(const netlink::Message& message, std::vector<ForwardRow>& rows)
{
    // Other message types are skipped with success, so the dump goes on.
    if (message.type != RTM_NEWROUTE) {
        return {};
    }
    const auto parsed = netlink::parse_payload<rtmsg>(message.payload);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    const auto& [route, attributes] = *parsed;
    // RTA_TABLE, when present, overrides rtm_table, because a one-byte rtm_table cannot hold
    // larger table ids.
    const auto table = attributes.get<std::uint32_t>(RTA_TABLE).value_or(route.rtm_table);
    // Routes outside this filter return success and are simply left out of the rows.
    if (route.rtm_family != AF_INET || table != RT_TABLE_MAIN || route.rtm_type != RTN_UNICAST) {
        return {};
    }
    // A length above 32 would make mask_of shift by a negative amount. It is treated as a
    // malformed message, which ends the read.
    if (route.rtm_dst_len > 32) {
        return std::unexpected(EBADMSG);
    }

    ForwardRow row;
    row.dwForwardDest = attributes.get<std::uint32_t>(RTA_DST).value_or(0);
    row.dwForwardMask = mask_of(route.rtm_dst_len);
    row.dwForwardProto = route.rtm_protocol;
    // With no RTA_PRIORITY the metric is 0, the most preferred value.
    row.dwForwardMetric1 = attributes.get<std::uint32_t>(RTA_PRIORITY).value_or(0);
    row.dwForwardMetric2 = row.dwForwardMetric3 = row.dwForwardMetric4 = row.dwForwardMetric5 =
        forward_metric_unused;
    // For a multipath route, each hop's own attributes give its router and interface.
    if (const auto next_hops = attributes.find(RTA_MULTIPATH)) {
        return append_next_hops(row, *next_hops, rows);
    }
    // With no RTA_OIF the interface index is 0.
    const auto single = through(row, attributes, attributes.get<std::uint32_t>(RTA_OIF).value_or(0), route.rtm_flags);
    if (single) {
        rows.push_back(*single);
    }
    return {};
}

// The same description of the row's route serves for adding and for deleting it.
std::expected<void, std::uint32_t> change_route(std::uint16_t type, std::uint16_t flags, unsigned char scope,
                                                const ForwardRow& row)
{
    // A bad mask fails with EINVAL before any socket is opened.
    const auto prefix_length = prefix_length_of(row.dwForwardMask);
    if (!prefix_length) {
        return std::unexpected(prefix_length.error());
    }
    // rtm_protocol is one byte. Larger values are refused rather than truncated.
    if (row.dwForwardProto > 0xFF) {
        return std::unexpected(EINVAL);
    }
    rtmsg route{};
    route.rtm_family = AF_INET;
    route.rtm_dst_len = *prefix_length;
    route.rtm_table = RT_TABLE_MAIN;
    route.rtm_protocol = static_cast<unsigned char>(row.dwForwardProto);
    route.rtm_scope = scope;
    route.rtm_type = RTN_UNICAST;
    // For a single-path route the onlink flag goes on the route's own flags.
    route.rtm_flags = row.next_hop_detail.on_link ? RTNH_F_ONLINK : 0;

    netlink::Request request(type, flags, route);
    request.add(RTA_DST, row.dwForwardDest).add(RTA_PRIORITY, row.dwForwardMetric1);
    // Zero or absent next hops and interfaces are left out, matching how read() fills these fields
    // from missing attributes.
    if (row.dwForwardNextHop != 0) {
        request.add(RTA_GATEWAY, row.dwForwardNextHop);
    }
    if (row.next_hop_detail.ipv6_router) {
        request.add(RTA_VIA, Via{AF_INET6, *row.next_hop_detail.ipv6_router});
    }
    if (row.dwForwardIfIndex != 0) {
        request.add(RTA_OIF, row.dwForwardIfIndex);
    }

    // Each change opens its own socket. A failure to open one, or the kernel's refusal, comes back
    // as its errno.
    auto socket = netlink::Socket::open();
    if (!socket) {
        return std::unexpected(static_cast<std::uint32_t>(socket.error()));
    }
    if (auto changed = socket->change(request); !changed) {
        return std::unexpected(static_cast<std::uint32_t>(changed.error()));
    }
    return {};
}

}  // namespace

std::expected<std::vector<ForwardRow>, ForwardTableReadError> NetlinkForwardTable::read()
{
    using Stage = ForwardTableReadError::Stage;
    // "request" covers opening the socket and sending the dump; "rows" covers receiving and
    // parsing the answers.
    const auto failed = [](Stage stage, int error) {
        return std::unexpected(ForwardTableReadError{stage, static_cast<std::uint32_t>(error)});
    };

    auto socket = netlink::Socket::open();
    if (!socket) {
        return failed(Stage::request, socket.error());
    }
    // Setting rtm_family to AF_INET asks for IPv4 routes only.
    rtmsg query{};
    query.rtm_family = AF_INET;
    netlink::Request request(RTM_GETROUTE, 0, query);
    const auto sequence = socket->send_dump(request);
    if (!sequence) {
        return failed(Stage::request, sequence.error());
    }

    std::vector<ForwardRow> rows;
    // Any error from the visitor, such as EBADMSG, ends the dump and is reported at the rows
    // stage. Rows gathered so far are dropped.
    const auto received = socket->receive_dump(
        *sequence, [&rows](const netlink::Message& message) { return append_rows(message, rows); });
    if (!received) {
        return failed(Stage::rows, received.error());
    }
    return rows;
}

std::expected<void, std::uint32_t> NetlinkForwardTable::add(const ForwardRow& row)
{
    // A direct route gets link scope; one through a router gets universe scope. NLM_F_EXCL makes
    // the kernel refuse a route that already exists instead of replacing it.
    const auto scope = is_direct(row) ? RT_SCOPE_LINK : RT_SCOPE_UNIVERSE;
    return change_route(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL, scope, row);
}

std::expected<void, std::uint32_t> NetlinkForwardTable::remove(const ForwardRow& row)
{
    // The row has no scope: any scope matches.
    return change_route(RTM_DELROUTE, 0, RT_SCOPE_NOWHERE, row);
}

}  // namespace halvane::engine
