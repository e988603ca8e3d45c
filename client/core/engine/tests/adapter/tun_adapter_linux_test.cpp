/*
 * Exercises a Linux TUN adapter from the system's side, with each test body running inside its own
 * network namespace. A body builds an adapter with `TunAdapter::create` or the factory on an
 * `io_context` executor. It drives the adapter's asynchronous reads with `co_spawn` and
 * `poll`/`run_for`, and reaches the same device from the kernel's side through ordinary sockets
 * and `ip` commands. Batched writes are checked against the link's receive statistics and against
 * what a `HandPlayedTcp` connection receives. Failed creations are checked to name their reason
 * and to leave the list of links exactly as it was.
 */
#include "adapter/tun_adapter_linux.hpp"

#include "hand_played_tcp.hpp"
#include "network_namespace.hpp"
#include "recording_sink.hpp"
#include "udp_packets.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvane::engine {
namespace {

using namespace std::chrono_literals;
using test::RecordingSink;
using test::run_command;
using test::endpoint;
using test::HandPlayedTcp;
using test::send_udp;
using test::udp_packet;
using test::udp_payload_to;
using test::UdpSocket;

constexpr auto kAck = HandPlayedTcp::kAck;
constexpr auto kPsh = HandPlayedTcp::kPsh;

constexpr auto adapter_address = "192.0.2.1";
// Inside the adapter's subnet, so the kernel routes it to the adapter.
constexpr auto remote_address = "192.0.2.77";

AdapterSettings settings()
{
    AdapterSettings settings;
    settings.address = asio::ip::make_address(adapter_address);
    settings.destination = settings.address;
    settings.netmask = asio::ip::make_address("255.255.255.0");
    return settings;
}

// Runs `task` on `io` until it completes or `limit` passes.
template <class T>
std::optional<T> complete(asio::io_context& io, asio::awaitable<T> task, asio::cancellation_slot slot = {},
                          std::chrono::milliseconds limit = 5s)
{
    // Stays empty when the task throws or has not finished within `limit`, so callers can tell a
    // timeout from a result.
    std::optional<T> result;
    // Binding `slot` lets a caller's own `cancellation_signal` reach the spawned coroutine, as
    // `CancelledReadLosesNoPacket` needs.
    asio::co_spawn(io, std::move(task), asio::bind_cancellation_slot(slot, [&result](std::exception_ptr error, T value) {
                       if (!error) {
                           result = std::move(value);
                       }
                   }));
    // A previous `run_for` or `poll` may have left the context stopped; without `restart` this
    // `run_for` would return at once and run nothing.
    io.restart();
    io.run_for(limit);
    return result;
}

// Reads packets until a UDP datagram to `destination` comes (the kernel may send the adapter
// packets of its own) and gives its payload; nothing when no such datagram comes.
asio::awaitable<std::string> read_udp_to(Adapter& adapter, const char* destination)
{
    // 1600 bytes holds any packet of the 1472-byte MTU that `ComesUpWithItsSettings` expects.
    std::vector<unsigned char> area(1600);
    // The cap of 50 packets keeps an unexpected stream of other traffic from holding the test.
    for (int packets = 0; packets < 50; ++packets) {
        const auto n = co_await adapter.read_packet(asio::buffer(area));
        // A failed read, or a read of 0 bytes such as `RemovedDeviceEndsTheReads` expects after
        // the device goes, ends the search with an empty string.
        if (!n || *n == 0) {
            break;
        }
        if (auto payload = udp_payload_to(std::span(area).first(*n), destination)) {
            co_return *payload;
        }
    }
    co_return std::string();
}

// Gives the read's raw result, including errors and 0, so tests can check the exact outcome.
asio::awaitable<IoResult<std::size_t>> read_one(Adapter& adapter)
{
    std::vector<unsigned char> area(1600);
    co_return co_await adapter.read_packet(asio::buffer(area));
}

// Has its own cancellation requested and then reads, as a read does whose wait for a packet
// completed in the same turn as its caller was cancelled.
asio::awaitable<IoResult<std::size_t>> read_after_cancel(Adapter& adapter, asio::cancellation_signal& cancel)
{
    // Without this the coroutine would throw at its next `co_await` once cancelled. Instead the
    // read below runs with the cancellation already requested and must report it as its own
    // result.
    co_await asio::this_coro::throw_if_cancelled(false);
    // The signal is bound to this very coroutine's slot by `complete`, so emitting it cancels the
    // caller of `read_one`.
    cancel.emit(asio::cancellation_type::terminal);
    co_return co_await read_one(adapter);
}

// The buffers only point into `packets`, so the packets must stay alive until the write that uses
// them returns.
std::vector<asio::const_buffer> buffers_of(const std::vector<std::vector<unsigned char>>& packets)
{
    std::vector<asio::const_buffer> buffers;
    for (const auto& packet : packets) {
        buffers.emplace_back(packet.data(), packet.size());
    }
    return buffers;
}

// The packets the system received from the adapter, as the link's statistics count them.
std::uint64_t received_packets()
{
    // `ip -j -s` prints statistics as JSON. The first "packets" key after "rx" is the received
    // count.
    const auto output = run_command("ip -j -s link show Halvane").output;
    const auto rx = output.find("\"rx\":");
    const auto packets = output.find("\"packets\":", rx);
    // When "rx" is missing, `find` from `npos` also gives `npos`, so one check covers both misses.
    // Returning 0 after a non-fatal failure lets the test go on to report its own checks.
    if (rx == std::string::npos || packets == std::string::npos) {
        ADD_FAILURE() << "no receive statistics in " << output;
        return 0;
    }
    // 10 is the length of `"packets":`, so the text starts at the number. `stoull` stops at the
    // comma that follows, e.g. `"packets":3,` gives 3.
    return std::stoull(output.substr(packets + 10));
}

bool link_exists()
{
    // `ip link show` exits non-zero when no link of that name exists.
    return run_command("ip link show Halvane").exit_code == 0;
}

// Keeps the adapter's traffic to what a test sends: without IPv6 the kernel sends no neighbour
// discovery of its own. Must run inside the test's namespace, whose settings these files show.
void quiet_kernel()
{
    // The `default` entry covers links created later, such as the adapter's own, and `all` covers
    // those that already exist.
    for (const char* path : {"/proc/sys/net/ipv6/conf/all/disable_ipv6", "/proc/sys/net/ipv6/conf/default/disable_ipv6"}) {
        std::ofstream(path) << "1\n";
    }
}

class LinuxTunAdapter : public test::NamespaceTest {
protected:
    // The string is the name the namespace fixture is given. `FailedCreation` uses another one.
    LinuxTunAdapter() : NamespaceTest("tun") {}

    void SetUp() override
    {
        NamespaceTest::SetUp();
        // The machine's own resolver must never hear of links in test namespaces.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/halvane-test-bus", 1);
    }

    // Hides the base `inside`, so every body of this fixture runs after `quiet_kernel` inside the
    // namespace. `FailedCreation` derives from the base directly and gets neither this nor the
    // `SetUp` above.
    void inside(const std::function<void()>& body)
    {
        NamespaceTest::inside([&body] {
            quiet_kernel();
            body();
        });
    }
};

TEST_F(LinuxTunAdapter, ComesUpWithItsSettings)
{
    inside([] {
        asio::io_context io;
        const auto sink = std::make_shared<RecordingSink>();
        // The factory path takes the sink as a shared pointer, unlike `TunAdapter::create`, which
        // takes it by reference.
        const auto factory = make_tun_adapter_factory(sink);

        const auto adapter = factory(io.get_executor(), settings());

        ASSERT_TRUE(adapter) << adapter.error();
        const auto address = run_command("ip -o -4 addr show dev Halvane").output;
        EXPECT_NE(address.find("inet 192.0.2.1/24"), std::string::npos) << address;
        const auto link = run_command("ip -o link show Halvane").output;
        EXPECT_NE(link.find("mtu 1472"), std::string::npos) << link;
        // The leading comma keeps "LOWER_UP" from matching, so only the administrative UP flag
        // counts.
        EXPECT_NE(link.find(",UP"), std::string::npos) << link;
        // Coming up with these settings must log nothing.
        EXPECT_TRUE(sink->records().empty());
    });
}

TEST_F(LinuxTunAdapter, CarriesPacketsBothWays)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();

        // The read waits before the packet comes, so it is the device that wakes it.
        std::optional<std::string> outbound;
        // The read is spawned and polled until it suspends before any packet exists, so only the
        // device becoming readable can finish it.
        asio::co_spawn(io, read_udp_to(**adapter, remote_address),
                       [&](std::exception_ptr, std::string payload) { outbound = payload; });
        io.poll();
        ASSERT_FALSE(outbound);
        ASSERT_NO_FATAL_FAILURE(send_udp(remote_address, 9, "outbound"));
        // `poll` may have left the context stopped, so it is restarted before running again.
        io.restart();
        io.run_for(5s);
        EXPECT_EQ(outbound, std::optional<std::string>("outbound"));

        UdpSocket receiver;
        // Port 0 lets the kernel pick a port, and `getsockname` then reads back which one it
        // chose.
        auto local = endpoint(adapter_address, 0);
        ASSERT_EQ(::bind(receiver.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)), 0);
        socklen_t length = sizeof(local);
        ::getsockname(receiver.fd(), reinterpret_cast<sockaddr*>(&local), &length);
        // Five seconds of receive timeout makes `recvfrom` fail instead of hanging when the
        // written packet never arrives.
        const timeval limit{.tv_sec = 5, .tv_usec = 0};
        ::setsockopt(receiver.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        // The datagram claims to come from the remote address, port 4000, which the sender checks
        // below confirm.
        const auto packet = udp_packet(remote_address, 4000, adapter_address, ntohs(local.sin_port), "inbound");

        const auto written = (*adapter)->write_packet(asio::buffer(packet));

        ASSERT_TRUE(written) << written.error().message();
        std::array<char, 64> received{};
        sockaddr_in sender{};
        length = sizeof(sender);
        const auto n = ::recvfrom(receiver.fd(), received.data(), received.size(), 0,
                                  reinterpret_cast<sockaddr*>(&sender), &length);
        ASSERT_GT(n, 0) << std::strerror(errno);
        EXPECT_EQ(std::string(received.data(), static_cast<std::size_t>(n)), "inbound");
        EXPECT_EQ(sender.sin_addr.s_addr, endpoint(remote_address, 0).sin_addr.s_addr);
        EXPECT_EQ(ntohs(sender.sin_port), 4000);
    });
}

TEST_F(LinuxTunAdapter, LongPacketIsCutToTheArea)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();
        // 100 bytes of payload plus the IP and UDP headers is far more than the 24-byte area.
        ASSERT_NO_FATAL_FAILURE(send_udp(remote_address, 9, std::string(100, 'x')));
        std::array<unsigned char, 24> area{};

        const auto n = complete(io, (*adapter)->read_packet(asio::buffer(area)));

        ASSERT_TRUE(n);
        // The read reports the 24 bytes it filled, not the packet's full length. The leading 0x45
        // shows the area holds the packet's start: IPv4 with a 20-byte header.
        EXPECT_EQ(*n, IoResult<std::size_t>(area.size()));
        EXPECT_EQ(area[0], 0x45);
    });
}

TEST_F(LinuxTunAdapter, ReadWithoutWaitingTakesOnlyWaitingPackets)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();
        std::array<unsigned char, 1600> area{};
        // With nothing queued, the non-waiting read gives `would_block` instead of suspending.
        EXPECT_EQ((*adapter)->try_read_packet(asio::buffer(area)), std::unexpected(asio::error::would_block));

        // sendto hands each packet to the device before it returns.
        ASSERT_NO_FATAL_FAILURE(send_udp(remote_address, 9, "first"));
        ASSERT_NO_FATAL_FAILURE(send_udp(remote_address, 9, "second"));
        std::vector<std::string> taken;
        // Drains until the first error. Packets that are not UDP to the remote address are
        // skipped, so only the two sent datagrams are collected, in order.
        for (auto n = (*adapter)->try_read_packet(asio::buffer(area)); n;
             n = (*adapter)->try_read_packet(asio::buffer(area))) {
            if (auto payload = udp_payload_to(std::span(area).first(*n), remote_address)) {
                taken.push_back(*payload);
            }
        }

        EXPECT_EQ(taken, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ((*adapter)->try_read_packet(asio::buffer(area)), std::unexpected(asio::error::would_block));
    });
}

TEST_F(LinuxTunAdapter, SegmentsWrittenTogetherReachTheSystemAsOnePacket)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();
        HandPlayedTcp connection(endpoint(adapter_address, 5201), endpoint(remote_address, 40000));
        ASSERT_NO_FATAL_FAILURE(connection.open(io, **adapter));
        // Payloads of 100, 100 and 50 bytes at sequence offsets 0, 100 and 200, with PSH only on
        // the last.
        const std::vector packets{connection.data(0, kAck, std::string(100, 'a')),
                                  connection.data(100, kAck, std::string(100, 'b')),
                                  connection.data(200, kAck | kPsh, std::string(50, 'c'))};
        // Read before the write, so the difference counts only what the write delivered.
        const auto before = received_packets();

        const auto outcome = (*adapter)->write_packets(buffers_of(packets));

        EXPECT_TRUE(outcome.result) << outcome.result.error().message();
        // `handled` counts buffers, and all three are handled even though the system sees them as
        // one packet.
        EXPECT_EQ(outcome.handled, 3u);
        // A rise of one in the link's receive count shows the three segments were joined into a
        // single packet.
        EXPECT_EQ(received_packets() - before, 1u);
        EXPECT_EQ(connection.receive(250), std::string(100, 'a') + std::string(100, 'b') + std::string(50, 'c'));
    });
}

// A segment damaged on its way to the gateway, which TLS does not cover.
struct DamageCase {
    const char* name;
    // Index into the three segments of the case.
    std::size_t segment;
    // The byte of that segment that is changed after its checksums were computed.
    std::size_t byte;

    friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }
};

// Runs the same body for each `DamageCase`, with this fixture's namespace and quiet kernel.
class DamagedSegment : public LinuxTunAdapter, public testing::WithParamInterface<DamageCase> {};

// Written together, the segments still reach the application only as the system's own checks let
// them through one by one: the damaged one never.
TEST_P(DamagedSegment, NeverReachesTheApplication)
{
    inside([] {
        const auto& c = GetParam();
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();
        HandPlayedTcp connection(endpoint(adapter_address, 5201), endpoint(remote_address, 40000));
        ASSERT_NO_FATAL_FAILURE(connection.open(io, **adapter));
        const std::vector<std::string> payloads{std::string(100, 'a'), std::string(100, 'b'), std::string(50, 'c')};
        std::vector<std::vector<unsigned char>> packets;
        // The offset advances by each payload's length: 0, 100, 200. Only the last segment carries
        // PSH.
        for (std::size_t i = 0, offset = 0; i < payloads.size(); offset += payloads[i++].size()) {
            packets.push_back(connection.data(offset, i + 1 == payloads.size() ? kAck | kPsh : kAck, payloads[i]));
        }
        // Flipping one bit after the checksums were computed leaves a checksum that no longer
        // matches the bytes.
        packets[c.segment][c.byte] ^= 0x20;

        const auto outcome = (*adapter)->write_packets(buffers_of(packets));

        EXPECT_TRUE(outcome.result) << outcome.result.error().message();
        EXPECT_EQ(outcome.handled, 3u);
        // The far end sends the lost stretch again, with other bytes so that the stream shows which
        // copy the application got; a copy that was already taken would make this one a duplicate.
        auto expected = payloads;
        expected[c.segment] = std::string(payloads[c.segment].size(), 'x');
        // Correct only because the damaged segment is 0 or 1 and the first payload is 100 bytes
        // long: segment 1 gives offset 100.
        const auto offset = c.segment * payloads[0].size();
        ASSERT_TRUE((*adapter)->write_packet(asio::buffer(connection.data(offset, kAck, expected[c.segment]))));
        // The 'x' bytes at the damaged slot show the damaged copy never reached the application,
        // while the other two segments did.
        EXPECT_EQ(connection.receive(250), expected[0] + expected[1] + expected[2]);
    });
}

// Byte 5 lies in the IPv4 identification field, which the header checksum covers. Byte 70 is
// damaged in the middle segment and again in the first.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedSegment,
                         testing::Values(DamageCase{"PayloadOfTheMiddle", 1, 70},
                                         DamageCase{"Ipv4HeaderOfTheMiddle", 1, 5},
                                         DamageCase{"PayloadOfTheFirst", 0, 70}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LinuxTunAdapter, ReleaseRemovesTheDeviceAndTheNameCanBeUsedAgain)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto first = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(link_exists());

        // Destroying the adapter through the pointer inside the result must remove the link, not
        // merely close it.
        first->reset();
        EXPECT_FALSE(link_exists());

        // A second adapter under the same name must succeed and get its address again.
        auto second = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(second) << second.error();
        EXPECT_TRUE(link_exists());
        const auto address = run_command("ip -o -4 addr show dev Halvane").output;
        EXPECT_NE(address.find("inet 192.0.2.1/24"), std::string::npos) << address;
    });
}

TEST_F(LinuxTunAdapter, TakesOverALeftoverPersistentDevice)
{
    inside([] {
        // As another program might leave it: persistent, with our address and one more on it.
        for (const char* command : {"ip tuntap add dev Halvane mode tun", "ip addr add 192.0.2.1/24 dev Halvane",
                                    "ip addr add 203.0.113.9/24 dev Halvane"}) {
            ASSERT_EQ(run_command(command).exit_code, 0) << command;
        }
        asio::io_context io;
        RecordingSink sink;

        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);

        ASSERT_TRUE(adapter) << adapter.error();
        const auto addresses = run_command("ip -o -4 addr show dev Halvane").output;
        EXPECT_NE(addresses.find("inet 192.0.2.1/24"), std::string::npos) << addresses;
        EXPECT_EQ(addresses.find("203.0.113.9"), std::string::npos) << addresses;
        // Even a device created as persistent is gone once the taken-over adapter is released.
        adapter->reset();
        EXPECT_FALSE(link_exists());
    });
}

TEST_F(LinuxTunAdapter, PayloadThatIsNoPacketIsDroppedAndTheDeviceStaysUsable)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();

        // The first byte's high nibble is 0, which is no IP version.
        const std::string not_a_packet = "\x01not a packet";
        // The write reports `dropped` instead of an error, and the next write shows the device
        // still delivers.
        EXPECT_EQ((*adapter)->write_packet(asio::buffer(not_a_packet)), IoResult<PacketWrite>(PacketWrite::dropped));
        const auto packet = udp_packet(remote_address, 4000, adapter_address, 9, "after");
        EXPECT_EQ((*adapter)->write_packet(asio::buffer(packet)), IoResult<PacketWrite>(PacketWrite::delivered));
    });
}

TEST_F(LinuxTunAdapter, CancelledReadLosesNoPacket)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();
        asio::cancellation_signal cancel;

        // Cancelled while it waits for a packet.
        std::optional<IoResult<std::size_t>> waiting;
        asio::co_spawn(io, read_one(**adapter),
                       asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr, IoResult<std::size_t> r) {
                           waiting = r;
                       }));
        // The read is polled until it suspends, and only then cancelled.
        io.poll();
        ASSERT_FALSE(waiting);
        cancel.emit(asio::cancellation_type::terminal);
        // A terminal cancellation completes the waiting read with `operation_aborted` within the
        // same poll.
        io.poll();
        ASSERT_TRUE(waiting);
        EXPECT_EQ(*waiting, std::unexpected(asio::error::operation_aborted));

        // Cancelled just as it is entered while a packet waits in the device (sendto hands the
        // packet to the device before it returns): the packet stays for the next read.
        ASSERT_NO_FATAL_FAILURE(send_udp(remote_address, 9, "kept"));
        asio::cancellation_signal cancel_on_entry;
        // The read is cancelled on entry while "kept" is already queued; it must abort without
        // consuming that packet.
        const auto cancelled = complete(io, read_after_cancel(**adapter, cancel_on_entry), cancel_on_entry.slot());
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(*cancelled, std::unexpected(asio::error::operation_aborted));

        // A fresh read still finds the queued "kept" datagram.
        EXPECT_EQ(complete(io, read_udp_to(**adapter, remote_address)), std::optional<std::string>("kept"));
    });
}

TEST_F(LinuxTunAdapter, RemovedDeviceEndsTheReads)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto adapter = TunAdapter::create(io.get_executor(), settings(), sink);
        ASSERT_TRUE(adapter) << adapter.error();
        std::optional<IoResult<std::size_t>> read;
        asio::co_spawn(io, read_one(**adapter), [&](std::exception_ptr, IoResult<std::size_t> r) { read = r; });
        io.poll();

        // The link is deleted from outside the adapter while a read is pending.
        ASSERT_EQ(run_command("ip link delete Halvane").exit_code, 0);

        io.restart();
        io.run_for(5s);
        ASSERT_TRUE(read);
        // A read of 0 bytes is how the removed device ends reads, and `read_udp_to` stops on it.
        EXPECT_EQ(*read, IoResult<std::size_t>(0));
    });
}

TEST_F(LinuxTunAdapter, DnsServersWithoutResolverAreOneNote)
{
    inside([] {
        asio::io_context io;
        RecordingSink sink;
        auto with_dns = settings();
        // Two servers still give exactly one record below, not one per server.
        with_dns.dns_servers = {asio::ip::make_address("192.0.2.53"), asio::ip::make_address("198.51.100.53")};

        const auto adapter = TunAdapter::create(io.get_executor(), with_dns, sink);

        ASSERT_TRUE(adapter) << adapter.error();
        const std::vector<RecordingSink::Record> expected{
            {logging::Level::Debug, "systemd-resolved is not running; DNS servers of Halvane left unset"}};
        EXPECT_EQ(sink.records(), expected);
        // Lacking a resolver is not a failure: the adapter is created and the link stays.
        EXPECT_TRUE(link_exists());
    });
}

struct FailureCase {
    const char* name;
    // A shell command run before creation to set up the conflict, or null for none.
    const char* prepare;
    AdapterSettings settings;
    // The exact error text `TunAdapter::create` must give.
    const char* reason;

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

// A plain function pointer only accepts captureless lambdas, which is all the cases below pass.
AdapterSettings with(void (*change)(AdapterSettings&))
{
    auto changed = settings();
    change(changed);
    return changed;
}

class FailedCreation : public test::NamespaceTest, public testing::WithParamInterface<FailureCase> {
protected:
    FailedCreation() : NamespaceTest("tunfail") {}
};

TEST_P(FailedCreation, NamesTheReasonAndLeavesNoDevice)
{
    inside([] {
        const auto& c = GetParam();
        if (c.prepare != nullptr) {
            ASSERT_EQ(run_command(c.prepare).exit_code, 0) << c.prepare;
        }
        // Taken after `prepare`, so a prepared link counts as expected. Any link left by a failed
        // creation would change the listing.
        const auto before = run_command("ip -o link show").output;
        asio::io_context io;

        RecordingSink sink;
        const auto adapter = TunAdapter::create(io.get_executor(), c.settings, sink);

        ASSERT_FALSE(adapter);
        EXPECT_EQ(adapter.error(), c.reason);
        EXPECT_EQ(run_command("ip -o link show").output, before);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCreation,
    testing::Values(
        FailureCase{"NameTooLong", nullptr,
                    with([](AdapterSettings& s) { s.name = "Halvane-too-long"; }),
                    "interface name \"Halvane-too-long\" is not 1 to 15 characters long"},
        FailureCase{"NameTakenByAnotherKindOfLink", "ip link add Halvane type veth peer name Halvane-peer", settings(),
                    "creating interface Halvane: Invalid argument"},
        FailureCase{"NetmaskNotAPrefix", nullptr,
                    with([](AdapterSettings& s) { s.netmask = asio::ip::make_address("255.0.255.0"); }),
                    "adding address 192.0.2.1 netmask 255.0.255.0: the netmask is not a prefix"},
        FailureCase{"MixedVersions", nullptr,
                    with([](AdapterSettings& s) { s.netmask = asio::ip::make_address("ffff:ffff::"); }),
                    "adding address 192.0.2.1 netmask ffff:ffff::: address, destination and netmask are of "
                    "different IP versions"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halvane::engine
