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
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace halvane::engine {
namespace {

// A message bus of the test's own, which the code under test takes for the system bus, so the
// machine's resolver never hears of these calls.
class PrivateBus {
public:
    PrivateBus()
    {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const std::string listen = "--address=unix:path=/tmp/halvane-bus-" + std::to_string(::getpid());
        std::vector<char*> arguments{const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                                     const_cast<char*>("--nofork"), const_cast<char*>("--print-address"),
                                     const_cast<char*>(listen.c_str()), nullptr};
        if (::posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, arguments.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        // The daemon prints its address once it listens.
        FILE* printed = ::fdopen(output[0], "r");
        char line[512] = {};
        if (std::fgets(line, sizeof(line), printed) != nullptr) {
            address_ = line;
            while (!address_.empty() && address_.back() == '\n') {
                address_.pop_back();
            }
        }
        std::fclose(printed);
    }

    ~PrivateBus()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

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
        thread_ = std::thread([this, address, started = std::move(started)]() mutable { serve(address, started); });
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
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("SetLinkDNS", "ia(iay)", "", &FakeResolver::on_set_link_dns, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        sd_bus* bus = nullptr;
        const bool ok = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
                        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/resolve1",
                                                 "org.freedesktop.resolve1.Manager", vtable, this) >= 0 &&
                        sd_bus_request_name(bus, "org.freedesktop.resolve1", 0) >= 0;
        started.set_value(ok);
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
        if (result < 0) {
            return result;
        }
        {
            std::lock_guard lock(resolver.mutex_);
            resolver.calls_.push_back(std::move(call));
        }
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

const std::vector<asio::ip::address> servers{asio::ip::make_address("192.0.2.53"),
                                             asio::ip::make_address("2001:db8::53")};

class ResolvedDns : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
    }

    PrivateBus bus_;
};

TEST_F(ResolvedDns, ResolverGetsTheLinkAndItsServersInOrder)
{
    FakeResolver resolver(bus_.address(), std::nullopt);
    ASSERT_TRUE(resolver.ready());

    const auto handoff = hand_dns_to_resolved(7, servers);

    ASSERT_TRUE(handoff) << handoff.error();
    EXPECT_EQ(*handoff, DnsHandoff::applied);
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
    EXPECT_EQ(handoff.error(), "handing DNS servers to systemd-resolved: Not allowed to configure that link");
}

TEST_F(ResolvedDns, BusWithoutResolverMeansAbsent)
{
    const auto handoff = hand_dns_to_resolved(7, servers);

    ASSERT_TRUE(handoff) << handoff.error();
    EXPECT_EQ(*handoff, DnsHandoff::resolver_absent);
}

TEST(ResolvedDnsWithoutBus, MeansAbsent)
{
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/halvane-test-bus", 1);

    const auto handoff = hand_dns_to_resolved(7, servers);

    ASSERT_TRUE(handoff) << handoff.error();
    EXPECT_EQ(*handoff, DnsHandoff::resolver_absent);
}

}  // namespace
}  // namespace halvane::engine
