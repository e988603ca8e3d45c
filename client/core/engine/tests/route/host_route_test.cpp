/*
 * Drives add_host_route and remove_host_route against MemoryForwardTable, which serves rows from
 * memory, records each add and remove, and can be told to fail reads, adds or removes with a given
 * code. The cases pin how a default route is chosen and copied into a host route to the gateway,
 * when nothing is added, which rows removal deletes and in which order, and what error string and
 * diagnostic line each failure gives.
 */
#include "route/host_route.hpp"

#include "memory_forward_table.hpp"
#include "recording_sink.hpp"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <optional>

namespace halvane::engine {
namespace {

using test::MemoryForwardTable;

// Network byte order, as the row fields hold it; a bad text fails the expectation and yields 0.
std::uint32_t ip(const char* text)
{
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

// A route with every field set to something of its own, so a copy that drops a field shows.
ForwardRow route(const char* destination, const char* mask, const char* next_hop, std::uint32_t if_index,
                 std::uint32_t metric)
{
    // Policy, protocol, age, AS number and the extra metrics get distinct values, and
    // next_hop_detail marks the hop on-link, so an expected host route only matches a copy that
    // keeps them all.
    return ForwardRow{
        .dwForwardDest = ip(destination),
        .dwForwardMask = ip(mask),
        .dwForwardPolicy = 7,
        .dwForwardNextHop = ip(next_hop),
        .dwForwardIfIndex = if_index,
        .dwForwardType = forward_type_indirect,
        .dwForwardProto = 3,
        .dwForwardAge = 120,
        .dwForwardNextHopAS = 65001,
        .dwForwardMetric1 = metric,
        .dwForwardMetric2 = 11,
        .dwForwardMetric3 = 12,
        .dwForwardMetric4 = 13,
        .dwForwardMetric5 = 14,
        .next_hop_detail = {.ipv6_router = std::nullopt, .on_link = true},
    };
}

ForwardRow default_route(const char* next_hop, std::uint32_t if_index, std::uint32_t metric)
{
    return route("0.0.0.0", "0.0.0.0", next_hop, if_index, metric);
}

// A /32 with no next hop, on interface 9 with metric 5 unless given.
ForwardRow host_route(const char* destination, std::uint32_t if_index = 9, std::uint32_t metric = 5)
{
    return route(destination, "255.255.255.255", "0.0.0.0", if_index, metric);
}

// The host route made from a default row: its destination and mask, and a protocol of our own.
ForwardRow to_gateway(ForwardRow default_row, const char* gateway)
{
    default_row.dwForwardDest = ip(gateway);
    default_row.dwForwardMask = ip("255.255.255.255");
    default_row.dwForwardProto = forward_proto_static;
    return default_row;
}

constexpr auto gateway = "203.0.113.7";

struct AddCase {
    const char* name;
    std::vector<ForwardRow> rows;
    const char* gateway_address;
    // Empty when the add must succeed, else the exact error string.
    std::optional<std::string> error;
    // Rows expected to reach the table's add, in order; empty when nothing may be added.
    std::vector<ForwardRow> adds;

    friend void PrintTo(const AddCase& c, std::ostream* out) { *out << c.name; }
};

class AddHostRoute : public testing::TestWithParam<AddCase> {};

// In every case no route is removed and no diagnostic is written, whether the add succeeds or not.
TEST_P(AddHostRoute, ChoosesTheDefaultAndChecksWhatIsPresent)
{
    const auto& c = GetParam();
    MemoryForwardTable table(c.rows);
    test::RecordingSink diagnostics;

    const auto result = add_host_route(table, c.gateway_address, diagnostics);

    if (c.error) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), *c.error);
    } else {
        EXPECT_TRUE(result) << result.error();
    }
    EXPECT_EQ(table.adds(), c.adds);
    EXPECT_TRUE(table.removes().empty());
    EXPECT_EQ(diagnostics.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddHostRoute,
    testing::Values(
        AddCase{"LowerMetricWins",
                {default_route("192.0.2.1", 2, 25), host_route("198.51.100.9"), default_route("198.51.100.1", 3, 10)},
                gateway, std::nullopt, {to_gateway(default_route("198.51.100.1", 3, 10), gateway)}},
        AddCase{"EqualMetricsKeepTheEarlierRow",
                {default_route("192.0.2.1", 2, 10), default_route("198.51.100.1", 3, 10)},
                gateway, std::nullopt, {to_gateway(default_route("192.0.2.1", 2, 10), gateway)}},
        AddCase{"NoDefaultRoute", {host_route("198.51.100.9")}, gateway, "Default gateway not found", {}},
        AddCase{"HighestMetricIsNeverChosen", {default_route("192.0.2.1", 2, 4294967295)},
                gateway, "Default gateway not found", {}},
        AddCase{"PresentWithoutDefault", {host_route(gateway)}, gateway, std::nullopt, {}},
        AddCase{"PresentBeforeTheDefault", {host_route(gateway), default_route("192.0.2.1", 2, 1)},
                gateway, std::nullopt, {}},
        AddCase{"SubnetRouteToTheAddressIsNotPresent",
                {route(gateway, "255.255.255.0", "0.0.0.0", 4, 1), default_route("192.0.2.1", 2, 1)},
                gateway, std::nullopt, {to_gateway(default_route("192.0.2.1", 2, 1), gateway)}},
        AddCase{"Ipv6GatewayAddsNothing", {default_route("192.0.2.1", 2, 1)}, "2001:db8::7",
                "Gateway address is not IPv4", {}},
        AddCase{"Ipv6GatewayWithoutDefault", {}, "2001:db8::7", "Default gateway not found", {}}),
    [](const auto& info) { return info.param.name; });

TEST(AddHostRoute, RefusedAddIsReported)
{
    MemoryForwardTable table({default_route("192.0.2.1", 2, 1)});
    // Every add fails with EEXIST: the one attempt is counted, the caller gets a fixed string and
    // the code goes to a single Warn record.
    table.fail_adds(EEXIST);
    test::RecordingSink diagnostics;

    const auto result = add_host_route(table, gateway, diagnostics);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to add route");
    EXPECT_EQ(table.adds().size(), 1u);
    const auto records = diagnostics.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, logging::Level::Warn);
    EXPECT_EQ(records[0].message, "the system refused the host route to 203.0.113.7 (error " + std::to_string(EEXIST) + ")");
}

TEST(AddHostRoute, SecondAddFindsTheFirstRoute)
{
    MemoryForwardTable table({default_route("192.0.2.1", 2, 1)});
    test::RecordingSink diagnostics;

    EXPECT_TRUE(add_host_route(table, gateway, diagnostics));
    EXPECT_TRUE(add_host_route(table, gateway, diagnostics));

    // The first add's row is in the table when the second add reads it, so the second finds it and
    // only one add is made.
    EXPECT_EQ(table.adds().size(), 1u);
}

TEST(RemoveHostRoute, DeletesEveryHostRouteToTheAddressAsRead)
{
    const auto first = host_route(gateway, 2, 5);
    const auto second = host_route(gateway, 3, 1);
    const auto subnet = route(gateway, "255.255.255.0", "0.0.0.0", 4, 1);
    const auto other = host_route("198.51.100.9");
    const auto fallback = default_route("192.0.2.1", 2, 1);
    MemoryForwardTable table({first, subnet, other, second, fallback});
    test::RecordingSink diagnostics;

    // Only the two /32 routes to the gateway are removed, in the order read; the /24 to the same
    // address, the other host route and the default stay.
    EXPECT_TRUE(remove_host_route(table, gateway, diagnostics));

    EXPECT_EQ(table.removes(), (std::vector{first, second}));
    EXPECT_EQ(table.rows(), (std::vector{subnet, other, fallback}));
    EXPECT_EQ(diagnostics.out(), "");
}

TEST(RemoveHostRoute, NothingToDeleteIsSuccess)
{
    MemoryForwardTable table({default_route("192.0.2.1", 2, 1), host_route("198.51.100.9")});
    test::RecordingSink diagnostics;

    EXPECT_TRUE(remove_host_route(table, gateway, diagnostics));
    // An IPv6 address has no IPv4 host route to find, so it too succeeds without removing
    // anything.
    EXPECT_TRUE(remove_host_route(table, "2001:db8::7", diagnostics));

    EXPECT_TRUE(table.removes().empty());
}

TEST(RemoveHostRoute, FirstRefusalStopsTheWalk)
{
    MemoryForwardTable table({host_route(gateway, 2), host_route(gateway, 3)});
    table.fail_removes(EPERM);
    test::RecordingSink diagnostics;

    const auto result = remove_host_route(table, gateway, diagnostics);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to remove route");
    // Removal stops at the first refusal: the second route to the gateway is never tried.
    EXPECT_EQ(table.removes(), std::vector{host_route(gateway, 2)});
}

struct ReadFailureCase {
    const char* name;
    // Stage and code of the read error to inject; error is the returned string, which differs by
    // stage, and line the diagnostic text, whose wording is the same for both stages.
    ForwardTableReadError failure;
    const char* error;
    const char* line;

    friend void PrintTo(const ReadFailureCase& c, std::ostream* out) { *out << c.name; }
};

class UnreadableTable : public testing::TestWithParam<ReadFailureCase> {};

TEST_P(UnreadableTable, BothOperationsPrintTheCodeAndChangeNothing)
{
    const auto& c = GetParam();
    MemoryForwardTable table({default_route("192.0.2.1", 2, 1), host_route(gateway)});
    table.fail_reads(c.failure);

    test::RecordingSink add_diagnostics;
    // The add uses an address with no route present, so it fails only because the table cannot be
    // read.
    const auto added = add_host_route(table, "198.51.100.7", add_diagnostics);
    test::RecordingSink remove_diagnostics;
    const auto removed = remove_host_route(table, gateway, remove_diagnostics);

    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), c.error);
    EXPECT_EQ(add_diagnostics.out(), c.line);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), c.error);
    EXPECT_EQ(remove_diagnostics.out(), c.line);
    EXPECT_TRUE(table.adds().empty());
    EXPECT_TRUE(table.removes().empty());
}

// Each stage carries its own code, and the diagnostic line prints that code.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableTable,
    testing::Values(
        ReadFailureCase{"RequestRefused", {ForwardTableReadError::Stage::request, 97}, "GetIpForwardTable failed",
                        "GetIpForwardTable failed with error code 97\n"},
        ReadFailureCase{"RowsLost", {ForwardTableReadError::Stage::rows, 105}, "Failed to GetIpForwardTable",
                        "GetIpForwardTable failed with error code 105\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halvane::engine
