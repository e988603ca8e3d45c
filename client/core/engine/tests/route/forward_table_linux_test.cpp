/*
 * Runs the Linux forward table against the real kernel inside a network namespace: each test
 * builds uplinks on a veth pair with ip commands, then reads the main table through
 * NetlinkForwardTable or adds and removes host routes through add_host_route and
 * remove_host_route. Results are checked against ip's own output, and a snapshot of the main table
 * taken before a change must match it again afterwards, so a route left over or deleted by mistake
 * shows.
 */
#include "route/forward_table_linux.hpp"
#include "route/host_route.hpp"

#include "network_namespace.hpp"
#include "recording_sink.hpp"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace halvane::engine {
namespace {

using test::run_command;

// inet_pton writes the address in network byte order, as the row fields hold it; EXPECT rather
// than ASSERT because a fatal assertion needs a void function, and a bad text then yields 0.
std::uint32_t ip(const char* text)
{
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

// A failed command is a fatal failure here; callers wrap the call in ASSERT_NO_FATAL_FAILURE so it
// stops them too.
void run(const std::string& command)
{
    const auto result = run_command(command);
    ASSERT_EQ(result.exit_code, 0) << command << ": " << result.output;
}

std::string routes()
{
    // Text of the main table, compared before and after a change.
    return run_command("ip -4 route show table main").output;
}

// Two uplinks, the ends of one veth pair, each with a default route: the one through hv1, set as a
// DHCP client sets it, has the lower metric.
void add_two_uplinks()
{
    for (const char* command : {
             "ip link add hv0 type veth peer name hv1",
             "ip link set hv0 up",
             "ip link set hv1 up",
             "ip addr add 192.0.2.2/24 dev hv0",
             "ip addr add 198.51.100.2/24 dev hv1",
             "ip route add default via 192.0.2.1 dev hv0 metric 25",
             "ip route add default via 198.51.100.1 dev hv1 metric 10 proto dhcp",
         }) {
        ASSERT_NO_FATAL_FAILURE(run(command));
    }
}

class LinuxForwardTable : public test::NamespaceTest {
protected:
    LinuxForwardTable() : NamespaceTest("route") {}
};

TEST_F(LinuxForwardTable, ReadsTheMainTableAsRows)
{
    inside([] {
        ASSERT_NO_FATAL_FAILURE(add_two_uplinks());
        const auto hv0 = ::if_nametoindex("hv0");
        const auto hv1 = ::if_nametoindex("hv1");

        NetlinkForwardTable table;
        const auto rows = table.read();

        ASSERT_TRUE(rows) << rows.error().code;
        // Finds the first row with this destination and interface, copied out so it outlives the
        // search; empty when none matches.
        const auto find = [&](std::uint32_t destination, std::uint32_t if_index) -> std::optional<ForwardRow> {
            const auto found = std::ranges::find_if(*rows, [&](const ForwardRow& row) {
                return row.dwForwardDest == destination && row.dwForwardIfIndex == if_index;
            });
            return found == rows->end() ? std::nullopt : std::optional(*found);
        };
        const auto preferred = find(ip("0.0.0.0"), hv1);
        ASSERT_TRUE(preferred);
        EXPECT_EQ(preferred->dwForwardMask, ip("0.0.0.0"));
        EXPECT_EQ(preferred->dwForwardNextHop, ip("198.51.100.1"));
        EXPECT_EQ(preferred->dwForwardMetric1, 10u);
        // A route with a next hop reads as indirect; the link route, with next hop 0, reads as
        // direct.
        EXPECT_EQ(preferred->dwForwardType, forward_type_indirect);
        EXPECT_EQ(preferred->dwForwardProto, static_cast<std::uint32_t>(RTPROT_DHCP));
        EXPECT_EQ(preferred->dwForwardMetric2, forward_metric_unused);
        const auto other = find(ip("0.0.0.0"), hv0);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->dwForwardMetric1, 25u);
        const auto link = find(ip("192.0.2.0"), hv0);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->dwForwardMask, ip("255.255.255.0"));
        EXPECT_EQ(link->dwForwardNextHop, 0u);
        EXPECT_EQ(link->dwForwardType, forward_type_direct);
        EXPECT_EQ(link->dwForwardProto, static_cast<std::uint32_t>(RTPROT_KERNEL));
        // The interface's own address lives in the local table, which is not part of this one.
        EXPECT_FALSE(find(ip("192.0.2.2"), hv0));
        // Two default routes plus the two prefix routes the kernel adds for the addresses of hv0
        // and hv1.
        EXPECT_EQ(rows->size(), 4u);
    });
}

TEST_F(LinuxForwardTable, HostRouteGoesThroughTheLowerMetricAndLeavesAgain)
{
    inside([] {
        ASSERT_NO_FATAL_FAILURE(add_two_uplinks());
        const auto before = routes();
        NetlinkForwardTable table;
        test::RecordingSink diagnostics;

        const auto added = add_host_route(table, "203.0.113.7", diagnostics);
        ASSERT_TRUE(added) << added.error();
        // A second add for the same address must still succeed; the exact listing below shows one
        // route.
        const auto again = add_host_route(table, "203.0.113.7", diagnostics);
        ASSERT_TRUE(again) << again.error();

        // The route copies next hop, interface and metric 10 from the DHCP default, the lower of
        // the two, and is marked proto static.
        EXPECT_EQ(run_command("ip -4 route show exact 203.0.113.7/32").output,
                  "203.0.113.7 via 198.51.100.1 dev hv1 proto static metric 10 \n");
        const auto removed = remove_host_route(table, "203.0.113.7", diagnostics);
        ASSERT_TRUE(removed) << removed.error();
        EXPECT_EQ(routes(), before);
        EXPECT_EQ(diagnostics.out(), "");
    });
}

// The route that the system takes to `address`, up to its source address: destination, next hop
// and interface.
std::string route_to(const std::string& address)
{
    const auto chosen = run_command("ip -4 route get " + address).output;
    return chosen.substr(0, chosen.find(" src "));
}

TEST(LinuxForwardTableNextHops, HostRouteTakesTheDefaultRoutesNextHopAsItIs)
{
    const struct {
        const char* name;
        std::vector<const char*> default_route;
        // Where the gateway's packets go once the host route is in place.
        const char* route_to_gateway;
    } cases[] = {
        {"via a router", {"ip route add default via 192.0.2.1 dev hv0"}, "203.0.113.7 via 192.0.2.1 dev hv0"},
        {"onto the link", {"ip route add default dev hv0"}, "203.0.113.7 dev hv0"},
        // The first path is the one copied.
        {"over two paths",
         {"ip addr add 198.51.100.2/24 dev hv1",
          "ip route add default nexthop via 192.0.2.1 dev hv0 nexthop via 198.51.100.1 dev hv1"},
         "203.0.113.7 via 192.0.2.1 dev hv0"},
        {"via an IPv6 router",
         {"ip -6 addr add 2001:db8::2/64 dev hv0 nodad", "ip -4 route add default via inet6 2001:db8::1 dev hv0"},
         "203.0.113.7 via inet6 2001:db8::1 dev hv0"},
        {"via a router outside the link's prefixes",
         {"ip route add default via 198.51.100.254 dev hv0 onlink"}, "203.0.113.7 via 198.51.100.254 dev hv0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh namespace, so routes from one case cannot reach the next.
        const auto network_namespace = test::NetworkNamespace::create("route");
        ASSERT_TRUE(network_namespace) << network_namespace.error();
        const auto body = [&c] {
            for (const char* command : {"ip link add hv0 type veth peer name hv1", "ip link set hv0 up",
                                        "ip link set hv1 up", "ip addr add 192.0.2.2/24 dev hv0"}) {
                ASSERT_NO_FATAL_FAILURE(run(command));
            }
            for (const char* command : c.default_route) {
                ASSERT_NO_FATAL_FAILURE(run(command));
            }
            const auto before = routes();
            NetlinkForwardTable table;
            test::RecordingSink diagnostics;

            const auto added = add_host_route(table, "203.0.113.7", diagnostics);

            // Diagnostics are printed only on failure, to show why the add went wrong.
            ASSERT_TRUE(added) << added.error() << "\n" << diagnostics.messages();
            EXPECT_NE(run_command("ip -4 route show exact 203.0.113.7/32").output, "");
            // ip route get shows the path the kernel now picks for the gateway, which must carry
            // the default's next hop unchanged.
            EXPECT_EQ(route_to("203.0.113.7"), c.route_to_gateway);
            const auto removed = remove_host_route(table, "203.0.113.7", diagnostics);
            ASSERT_TRUE(removed) << removed.error();
            EXPECT_EQ(routes(), before);
        };
        EXPECT_TRUE(network_namespace->run_inside(body));
    }
}

TEST_F(LinuxForwardTable, RemoveDeletesEachHostRouteExactlyAndNothingElse)
{
    inside([] {
        ASSERT_NO_FATAL_FAILURE(add_two_uplinks());
        ASSERT_NO_FATAL_FAILURE(run("ip route add 203.0.113.0/24 via 192.0.2.1 dev hv0"));
        ASSERT_NO_FATAL_FAILURE(run("ip route add 203.0.113.10/32 via 192.0.2.1 dev hv0"));
        const auto before = routes();
        // Two routes to the same address that differ only in interface and metric: deleting the
        // first must not take the second in its place.
        ASSERT_NO_FATAL_FAILURE(run("ip route add 203.0.113.9/32 via 192.0.2.1 dev hv0 metric 30"));
        ASSERT_NO_FATAL_FAILURE(run("ip route add 203.0.113.9/32 via 198.51.100.1 dev hv1 metric 40"));
        // The three routes differ in interface and metric; every one must go.
        ASSERT_NO_FATAL_FAILURE(run("ip route add 203.0.113.9/32 via 198.51.100.1 dev hv1 metric 20"));
        NetlinkForwardTable table;
        test::RecordingSink diagnostics;

        const auto removed = remove_host_route(table, "203.0.113.9", diagnostics);

        ASSERT_TRUE(removed) << removed.error();
        EXPECT_EQ(routes(), before);
    });
}

}  // namespace
}  // namespace halvane::engine
