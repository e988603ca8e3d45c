/*
 * Tests hand_dns_to_resolved against a dbus-daemon started for each test with its own
 * configuration. DBUS_SYSTEM_BUS_ADDRESS points at it, so the call under test takes it for the
 * system bus. A FakeResolver thread owns the resolver's name there and records each SetLinkDNS
 * call, which lets the tests check the link index, the servers' families, bytes and order, and the
 * text of a refusal. A table of buses without a working resolver checks that the handoff still
 * succeeds with the right outcome and never starts the resolver on demand; a marker file written
 * by the start command would show that it had.
 */
#include "adapter/resolved_dns_linux.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The process environment, passed on unchanged to the spawned daemon.
extern char** environ;

namespace halvane::engine {
namespace {

// A folder of the test's own, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvane-dns-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the folder; if it fails, path_ stays
        // empty.
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path) << text;
}

// A message bus of the test's own with a configuration of its own, which the code under test
// takes for the system bus, so the machine's resolver never hears of these calls. When given, the
// command is what the bus runs to start the resolver on demand.
class PrivateBus {
public:
    explicit PrivateBus(const std::optional<std::string>& resolver_start = std::nullopt)
    {
        // The service folder exists even without a start command, so the bus has an activation
        // folder that offers no resolver.
        const auto services = folder_.path() / "services";
        std::filesystem::create_directory(services);
        if (resolver_start) {
            // This file makes the bus run Exec when a client asks for org.freedesktop.resolve1
            // while nobody owns that name.
            write_file(services / "org.freedesktop.resolve1.service",
                       "[D-BUS Service]\nName=org.freedesktop.resolve1\nExec=" + *resolver_start + "\n");
        }
        const auto config = folder_.path() / "bus.conf";
        // The bus listens on a socket in the test's folder and reads services only from the folder
        // above. It allows every send, eavesdrop and name ownership, so the fake resolver can take
        // the resolver's name.
        write_file(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type>"
                           "<listen>unix:path=" + (folder_.path() / "socket").string() + "</listen>"
                           "<servicedir>" + services.string() + "</servicedir>"
                           "<auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                           "</busconfig>\n");
        int output[2];
        // Without the pipe no daemon runs and the address stays empty, which the tests report as a
        // daemon that did not start.
        if (::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made on standard output has no close-on-exec flag, while both pipe ends
        // themselves close at exec.
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const std::string config_option = "--config-file=" + config.string();
        std::vector<char*> arguments{const_cast<char*>("dbus-daemon"), const_cast<char*>(config_option.c_str()),
                                     const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), nullptr};
        // --nofork keeps the daemon as the spawned child, so pid_ is the process to signal and
        // wait for.
        if (::posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, arguments.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        // The daemon prints its address once it listens.
        FILE* printed = ::fdopen(output[0], "r");
        char line[512] = {};
        // The parent's write end is already closed, so fgets sees end of file instead of waiting
        // when the daemon exits without printing.
        if (std::fgets(line, sizeof(line), printed) != nullptr) {
            address_ = line;
            // The printed address ends in a newline, which is not part of the address.
            while (!address_.empty() && address_.back() == '\n') {
                address_.pop_back();
            }
        }
        std::fclose(printed);
    }

    ~PrivateBus()
    {
        // The daemon is ended and reaped before the members are destroyed, so its socket's folder
        // is removed only after that.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] const std::string& address() const { return address_; }
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_.path(); }

private:
    TempDir folder_;
    pid_t pid_ = -1;
    std::string address_;
};

// One server as SetLinkDNS carries it, an address family and raw address bytes; the defaulted
// equality lets whole calls be compared in EXPECT_EQ.
struct Server {
    int family;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Server&, const Server&) = default;
};

struct SetLinkDnsCall {
    int if_index;
    std::vector<Server> servers;
    friend bool operator==(const SetLinkDnsCall&, const SetLinkDnsCall&) = default;
};

// Stands in for systemd-resolved on the private bus: owns its name, records every SetLinkDNS call
// and answers it, with a refusal when one is given.
class FakeResolver {
public:
    FakeResolver(const std::string& address, std::optional<std::string> refusal) : refusal_(std::move(refusal))
    {
        std::promise<bool> started;
        auto ready = started.get_future();
        // The promise moves into the thread's lambda, which must be mutable so that serve can set
        // it through a reference.
        thread_ = std::thread([this, address, started = std::move(started)]() mutable { serve(address, started); });
        // Blocks until the serving thread reports whether it joined the bus and owns the name;
        // ready() gives that answer.
        ready_ = ready.get();
    }

    ~FakeResolver()
    {
        stop_ = true;
        thread_.join();
    }

    FakeResolver(const FakeResolver&) = delete;
    FakeResolver& operator=(const FakeResolver&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }

    std::vector<SetLinkDnsCall> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void serve(const std::string& address, std::promise<bool>& started)
    {
        // One method, SetLinkDNS, that takes an int and an array of (int, bytes) and returns
        // nothing; the unprivileged flag lets the test's client call it.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("SetLinkDNS", "ia(iay)", "", &FakeResolver::on_set_link_dns, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        sd_bus* bus = nullptr;
        // Each step runs only if the one before succeeded; set_bus_client makes the connection
        // register with the bus as a client before the name is requested.
        const bool ok = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
                        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/resolve1",
                                                 "org.freedesktop.resolve1.Manager", vtable, this) >= 0 &&
                        sd_bus_request_name(bus, "org.freedesktop.resolve1", 0) >= 0;
        started.set_value(ok);
        // Messages are handled until none is pending, then the thread waits up to 50 ms on the
        // bus, so stop_ is seen within about that time of being set.
        while (ok && !stop_) {
            if (sd_bus_process(bus, nullptr) > 0) {
                continue;
            }
            sd_bus_wait(bus, 50'000);
        }
        sd_bus_flush_close_unref(bus);
    }

    static int on_set_link_dns(sd_bus_message* message, void* self, sd_bus_error* error)
    {
        auto& resolver = *static_cast<FakeResolver*>(self);
        SetLinkDnsCall call{};
        int result = sd_bus_message_read(message, "i", &call.if_index);
        if (result >= 0) {
            result = sd_bus_message_enter_container(message, 'a', "(iay)");
        }
        // At the end of the array enter_container returns 0, which ends the loop with result 0
        // rather than an error.
        while (result >= 0 && (result = sd_bus_message_enter_container(message, 'r', "iay")) > 0) {
            Server server{};
            const void* bytes = nullptr;
            std::size_t size = 0;
            result = sd_bus_message_read(message, "i", &server.family);
            if (result >= 0) {
                result = sd_bus_message_read_array(message, 'y', &bytes, &size);
            }
            if (result >= 0) {
                const auto* first = static_cast<const std::uint8_t*>(bytes);
                server.bytes.assign(first, first + size);
                call.servers.push_back(std::move(server));
                result = sd_bus_message_exit_container(message);
            }
        }
        // A negative result from parsing goes back to sd-bus, which answers the caller with an
        // error, and the call is not recorded.
        if (result < 0) {
            return result;
        }
        {
            // calls() reads the list from the test's thread, hence the lock.
            std::lock_guard lock(resolver.mutex_);
            resolver.calls_.push_back(std::move(call));
        }
        // The call is recorded before the refusal, so a refused call still shows in calls().
        if (resolver.refusal_) {
            return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, resolver.refusal_->c_str());
        }
        return sd_bus_reply_method_return(message, "");
    }

    std::optional<std::string> refusal_;
    std::atomic<bool> stop_ = false;
    bool ready_ = false;
    std::mutex mutex_;
    std::vector<SetLinkDnsCall> calls_;
    std::thread thread_;
};

// One IPv4 and one IPv6 server, so both families are checked along with their byte lengths, 4 and
// 16.
const std::vector<asio::ip::address> servers{asio::ip::make_address("192.0.2.53"),
                                             asio::ip::make_address("2001:db8::53")};

class ResolvedDns : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty address is PrivateBus's sign that the daemon did not start or did not print its
        // address.
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
    }

    PrivateBus bus_;
};

TEST_F(ResolvedDns, ResolverGetsTheLinkAndItsServersInOrder)
{
    FakeResolver resolver(bus_.address(), std::nullopt);
    ASSERT_TRUE(resolver.ready());

    // 7 is the interface index, and it reaches the resolver unchanged.
    const auto handoff = hand_dns_to_resolved(7, servers);

    ASSERT_TRUE(handoff) << handoff.error();
    EXPECT_EQ(handoff->outcome, DnsHandoff::Outcome::applied);
    // Each server arrives with its family and its address bytes in network order, in the order
    // given.
    EXPECT_EQ(resolver.calls(),
              (std::vector<SetLinkDnsCall>{
                  {7,
                   {{AF_INET, {192, 0, 2, 53}},
                    {AF_INET6, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53}}}}}));
}

TEST_F(ResolvedDns, RefusalGivesTheResolversReason)
{
    FakeResolver resolver(bus_.address(), "Not allowed to configure that link");
    ASSERT_TRUE(resolver.ready());

    const auto handoff = hand_dns_to_resolved(7, servers);

    ASSERT_FALSE(handoff);
    // The resolver's refusal text comes back behind a fixed prefix that names the handoff.
    EXPECT_EQ(handoff.error(), "handing DNS servers to systemd-resolved: Not allowed to configure that link");
}

// Without a resolver that runs, the servers stay unset and the adapter is made all the same.
TEST(ResolvedDnsNotRunning, IsAbsentAndNothingIsStarted)
{
    enum class Bus { none, address_without_socket, without_resolver, resolver_failing_to_start };
    const struct {
        const char* name;
        Bus bus;
        DnsHandoff::Outcome outcome;
    } cases[] = {
        {"no bus", Bus::none, DnsHandoff::Outcome::resolver_absent},
        {"a bus that cannot be opened", Bus::address_without_socket, DnsHandoff::Outcome::bus_unreachable},
        {"a bus without a resolver", Bus::without_resolver, DnsHandoff::Outcome::resolver_absent},
        {"a resolver that fails to start", Bus::resolver_failing_to_start, DnsHandoff::Outcome::resolver_absent},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a folder of its own for the marker, so one case's marker cannot show in
        // another.
        TempDir marks;
        const auto started = marks.path() / "started";
        // Declared after marks, so each daemon is stopped at the end of its case before marks is
        // removed.
        std::optional<PrivateBus> bus;
        // A unix path in an empty folder names a socket that does not exist; the table expects
        // this to count as resolver_absent, not bus_unreachable.
        if (test.bus == Bus::none) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (marks.path() / "no-bus").string()).c_str(), 1);
        } else if (test.bus == Bus::address_without_socket) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:", 1);
        } else {
            // The start command writes the marker and exits with failure, so the marker exists
            // only if something asked the bus to start the resolver.
            bus.emplace(test.bus == Bus::resolver_failing_to_start
                            ? std::optional<std::string>("/bin/sh -c 'touch " + started.string() + "; exit 1'")
                            : std::nullopt);
            // An ASSERT inside the loop ends the whole test and skips the cases after it.
            ASSERT_FALSE(bus->address().empty()) << "dbus-daemon did not start";
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus->address().c_str(), 1);
        }

        const auto handoff = hand_dns_to_resolved(7, servers);

        // Every case is a successful handoff; only the outcome tells that the servers were not
        // set.
        ASSERT_TRUE(handoff) << handoff.error();
        EXPECT_EQ(handoff->outcome, test.outcome);
        // bus_failure carries text only for an unreachable bus.
        EXPECT_EQ(handoff->bus_failure.empty(), test.outcome != DnsHandoff::Outcome::bus_unreachable);
        // The marker must be absent in every case, showing that the call under test never had the
        // bus start the resolver.
        EXPECT_FALSE(std::filesystem::exists(started));
    }
}

}  // namespace
}  // namespace halvane::engine
