/*
 * End-to-end tests of the connection run. Each test starts a FakeGatewayProcess whose options
 * script the gateway's behaviour, then builds an engine over make_connection_run with short
 * timeouts, fake host route callbacks and an in-memory adapter, and connects as alice with
 * password secret. The tests poll the engine_status JSON until a wanted state shows. They then
 * check three things: the route and adapter calls collected by PlatformCalls, the engine's log
 * through RecordingSink, and the gateway's own record of logins, tunnels and protocol violations.
 * Parameterised suites cover how a gateway drop, a first-attempt failure or an endless answer ends
 * or restarts the run.
 */
#include "fake_gateway_process.hpp"
#include "memory_adapter.hpp"
#include "recording_sink.hpp"

#include "session/run_session.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace halvane::engine {
namespace {

using namespace std::chrono_literals;
using test::FakeGatewayProcess;

// What the run asked of the platform, in order: "remove <address>", "add <address>",
// "adapter <address>".
class PlatformCalls {
public:
    // The route and adapter callbacks run on the engine's side while the test thread reads, so
    // both lock the same mutex; events() hands back a copy taken under the lock.
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

class RunSessionTest : public ::testing::Test {
protected:
    // Bounds are kept short for tests: a 300 ms handshake limit and a 5 ms reconnect unit. Both
    // route callbacks only record "add <address>" or "remove <address>" and succeed. Without a
    // factory argument, adapters are MemoryAdapters on the run's executor, recorded as "adapter
    // <address>". A factory passed in replaces this, and its events then follow its own format.
    SessionSettings settings(AdapterFactory adapters = {})
    {
        SessionSettings s;
        s.http = {.write_timeout = 1s, .head_timeout = 2s, .body_timeout = 2s};
        s.connect_timeout = 1s;
        s.handshake_timeout = 300ms;
        s.reconnect_unit = 5ms;
        s.sink = log;
        s.host_routes.add = [this](std::string_view address) -> std::expected<void, std::string> {
            calls.add("add " + std::string(address));
            return {};
        };
        s.host_routes.remove = [this](std::string_view address) -> std::expected<void, std::string> {
            calls.add("remove " + std::string(address));
            return {};
        };
        s.create_adapter = adapters ? std::move(adapters)
                                    : AdapterFactory([this](asio::any_io_executor executor, const AdapterSettings& a)
                                                         -> std::expected<std::unique_ptr<Adapter>, std::string> {
                                          calls.add("adapter " + a.address.to_string());
                                          return std::make_unique<test::MemoryAdapter>(executor);
                                      });
        return s;
    }

    void start(const std::string& gateway, SessionSettings s)
    {
        // Replaces any earlier engine, so one test may start several runs. An ASSERT failure here
        // returns only from start, not from the calling test.
        engine_ = engine_new(make_connection_run(std::move(s)), log);
        ASSERT_EQ(engine_connect(*engine_, {gateway, "alice", "secret"}).value(), R"({"ok":true,"status":"connecting"})");
    }

    nlohmann::json status() { return nlohmann::json::parse(engine_status(*engine_).value()); }

    // Polls the status every 20 ms until done holds or the limit (20 s by default) passes. It then
    // checks done once more with EXPECT, so a timeout fails the test and prints the last status
    // and the whole engine log; the last status is returned either way.
    nlohmann::json wait_for(const std::function<bool(const nlohmann::json&)>& done, std::chrono::seconds limit = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto last = status();
        while (!done(last) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            last = status();
        }
        EXPECT_TRUE(done(last)) << "last status " << last.dump() << "\n" << log->messages();
        return last;
    }

    nlohmann::json wait_for_state(const std::string& state)
    {
        // engine_state names the run's step, such as "Running", "ConnectTunnel" or a failure like
        // "AuthFailed", while "state" is the coarser "connected" or "disconnected" that
        // wait_for_run_end watches.
        return wait_for([&](const auto& s) { return s["engine_state"] == state; });
    }

    nlohmann::json wait_for_run_end()
    {
        return wait_for([](const auto& s) { return s["state"] == "disconnected"; });
    }

    void TearDown() override
    {
        // The result is ignored because the run may already have ended on its own.
        if (engine_) {
            (void)engine_disconnect(*engine_);
        }
    }

    // Every record and console line of the engine.
    std::shared_ptr<test::RecordingSink> log = std::make_shared<test::RecordingSink>();
    PlatformCalls calls;
    // engine_ is declared after calls and log, so it is destroyed before the objects its callbacks
    // capture.
    std::optional<Engine> engine_;
};

// Expected order: the route to the gateway is removed and added, then the adapter is made;
// disconnecting removes the route again and leaves NotRunning.
TEST_F(RunSessionTest, WalksToRunningAndReleasesRouteAndAdapterOnDisconnect)
{
    FakeGatewayProcess gateway({"--username", "alice", "--password", "secret", "--dns", "198.51.100.53",
                                "--dns", "198.51.100.54"});
    start(gateway.gateway_text(), settings());
    const auto running = wait_for_state("Running");
    EXPECT_EQ(running["state"], "connected");
    EXPECT_EQ(calls.events(), (std::vector<std::string>{"remove 127.0.0.1", "add 127.0.0.1", "adapter 198.51.100.2"}));

    EXPECT_EQ(engine_disconnect(*engine_).value(), R"({"ok":true,"status":"disconnected"})");
    EXPECT_EQ(calls.events().back(), "remove 127.0.0.1");
    const auto after = status();
    EXPECT_EQ(after["engine_state"], "NotRunning");
    EXPECT_EQ(after["state"], "disconnected");

    const auto record = gateway.record();
    EXPECT_EQ(record["violations"], nlohmann::json::array());
    EXPECT_EQ(record["counters"]["logins"], 1);
    const auto text = log->messages();
    // Each search starts where the previous line was found, so the six log lines have to appear in
    // this order.
    std::size_t at = 0;
    for (const auto* line : {"[engine] TCP connecting to 127.0.0.1:", "TLS connected", "OC Auth",
                             "[engine] tun device created: Halvane", "tunnel running", "Tunnel shutdown"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
}

// The gateway's scripted dpd carrying 01020304 must show up in the record with an answer of that
// same text. The record is polled up to 100 times, 20 ms apart.
TEST_F(RunSessionTest, FramesSentRightBehindTheTunnelAnswerReachThePump)
{
    FakeGatewayProcess gateway({"--at", "1@0 dpd 01020304"});
    start(gateway.gateway_text(), settings());
    wait_for_state("Running");
    nlohmann::json dpd;
    for (int i = 0; i < 100 && dpd.empty(); ++i) {
        std::this_thread::sleep_for(20ms);
        const auto found = gateway.record()["connections"].back()["tunnel"]["dpd"];
        if (!found.empty() && !found[0]["answer"].is_null()) {
            dpd = found;
        }
    }
    ASSERT_FALSE(dpd.empty());
    EXPECT_EQ(dpd[0]["answer"], "01020304");
}

// After the drop the gateway refuses connections, so each reconnect fails at TLS. The run logs ten
// reconnects, ten TLS failures and no eleventh attempt, then ends in ConnectingTLSFailed.
TEST_F(RunSessionTest, GivesUpAfterTenReconnectsToAGatewayThatNeverComesBack)
{
    FakeGatewayProcess gateway({"--at", "1@0.2 drop", "--refuse-after-drop"});
    start(gateway.gateway_text(), settings());
    wait_for_state("Running");
    const auto ended = wait_for_run_end();
    EXPECT_EQ(ended["engine_state"], "ConnectingTLSFailed");
    EXPECT_EQ(log->count("run tunnel failed"), 1u);
    EXPECT_EQ(log->count("reconnecting 1"), 1u);
    EXPECT_EQ(log->count("reconnecting 10"), 1u);
    EXPECT_EQ(log->count("reconnecting 11"), 0u);
    EXPECT_EQ(log->count("Connect TLS failed"), 10u);
}

// Each drop is followed by one reconnect that succeeds, and a tunnel that comes up starts the
// count over. After four tunnels, "reconnecting 1" has appeared at least three times and
// "reconnecting 2" never.
TEST_F(RunSessionTest, ATunnelThatComesUpAgainGetsTenReconnectsAgain)
{
    FakeGatewayProcess gateway({"--at", "0.2 drop"});
    start(gateway.gateway_text(), settings());
    wait_for([&](const auto& s) { return s["engine_state"] == "Running" && gateway.record()["counters"]["tunnels"] >= 4; });
    EXPECT_GE(log->count("reconnecting 1"), 3u);
    EXPECT_EQ(log->count("reconnecting 2"), 0u);
}

TEST_F(RunSessionTest, ReconnectSkipsTheLoginWhileTheSessionCookieIsHeld)
{
    // The second tunnel request (with the cookie, no login) is answered 401, which empties the jar:
    // the third attempt logs in again.
    FakeGatewayProcess gateway({"--at", "1@0.2 drop", "--tunnel-status", "401", "--tunnel-status-on", "2"});
    start(gateway.gateway_text(), settings());
    wait_for([&](const auto& s) { return s["engine_state"] == "Running" && gateway.record()["counters"]["tunnels"] == 2; });
    const auto record = gateway.record();
    // Traced: request 1 follows the first login and succeeds; request 2 uses the cookie alone and
    // gets 401; request 3 follows the second login and gives the second tunnel. That makes 3
    // requests, 2 logins and 2 tunnels.
    EXPECT_EQ(record["counters"]["tunnel_requests"], 3);
    EXPECT_EQ(record["counters"]["logins"], 2);
    EXPECT_EQ(record["counters"]["login_starts"], 2);
    EXPECT_EQ(record["violations"], nlohmann::json::array());
    EXPECT_EQ(log->count("Connect Tunnel Status = 401"), 1u);
}

// How the gateway ends a running tunnel decides what follows: only its TLS closing alert is a clean
// end. A reset or a TCP end without the alert (its process for the session died) is an error, and
// the run reconnects with the session cookie it holds.
struct GatewayDrop {
    // mode is appended after "drop" in the --at option; reconnects tells whether the run must come
    // back with a second tunnel.
    const char* mode;
    bool reconnects;
};

class TunnelDroppedByTheGateway : public RunSessionTest, public ::testing::WithParamInterface<GatewayDrop> {};

// In the reconnecting cases the login count stays at 1, which shows the second tunnel used the
// held cookie. In the clean case the run ends with one tunnel and no reconnect.
TEST_P(TunnelDroppedByTheGateway, ReconnectsUnlessTheGatewayClosedCleanly)
{
    FakeGatewayProcess gateway({"--at", std::string("1@0.2 drop ") + GetParam().mode});
    start(gateway.gateway_text(), settings());
    wait_for_state("Running");
    if (GetParam().reconnects) {
        wait_for([&](const auto& s) { return s["engine_state"] == "Running" && gateway.record()["counters"]["tunnels"] == 2; });
        EXPECT_EQ(log->count("run tunnel failed"), 1u);
        EXPECT_EQ(log->count("reconnecting 1"), 1u);
        EXPECT_EQ(gateway.record()["counters"]["logins"], 1);
    } else {
        EXPECT_EQ(wait_for_run_end()["engine_state"], "NotRunning");
        EXPECT_EQ(log->count("Tunnel shutdown"), 1u);
        EXPECT_EQ(log->count("reconnecting 1"), 0u);
        EXPECT_EQ(gateway.record()["counters"]["tunnels"], 1);
    }
    EXPECT_EQ(gateway.record()["violations"], nlohmann::json::array());
}

// Test names may hold only letters, digits and underscores, so "tls-close" becomes "tls_close".
INSTANTIATE_TEST_SUITE_P(Modes, TunnelDroppedByTheGateway,
                         ::testing::Values(GatewayDrop{"reset", true}, GatewayDrop{"close", true},
                                           GatewayDrop{"tls-close", false}),
                         [](const auto& info) {
                             std::string name = info.param.mode;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// An adapter whose first read throws, as a fault inside the pump would.
class ThrowingAdapter final : public Adapter {
public:
    // The throw happens inside the coroutine, so the exception reaches whoever awaits the read.
    // The co_return only makes this function a coroutine and is never reached.
    asio::awaitable<IoResult<std::size_t>> read_packet(asio::mutable_buffer) override
    {
        throw std::runtime_error("adapter fault");
        co_return 0;
    }
    IoResult<std::size_t> try_read_packet(asio::mutable_buffer) override
    {
        return std::unexpected(asio::error::would_block);
    }
    IoResult<PacketWrite> write_packet(asio::const_buffer) override { return PacketWrite::delivered; }
};

// created is shared by every copy of the factory, so only the very first adapter throws and the
// reconnect gets a working MemoryAdapter.
TEST_F(RunSessionTest, APumpThatThrowsIsAFailedTunnelThatReconnects)
{
    FakeGatewayProcess gateway({});
    auto created = std::make_shared<int>(0);
    start(gateway.gateway_text(),
          settings([this, created](asio::any_io_executor executor, const AdapterSettings&)
                       -> std::expected<std::unique_ptr<Adapter>, std::string> {
              calls.add("adapter");
              if ((*created)++ == 0) {
                  return std::make_unique<ThrowingAdapter>();
              }
              return std::make_unique<test::MemoryAdapter>(executor);
          }));
    wait_for([&](const auto& s) { return s["engine_state"] == "Running" && gateway.record()["counters"]["tunnels"] == 2; });
    // Two removes in a row: one as the failed tunnel is released and one that opens the
    // reconnect's own remove, add, adapter sequence.
    EXPECT_EQ(calls.events(), (std::vector<std::string>{"remove 127.0.0.1", "add 127.0.0.1", "adapter", "remove 127.0.0.1",
                                                        "remove 127.0.0.1", "add 127.0.0.1", "adapter"}));
    EXPECT_EQ(log->count("run tunnel failed"), 1u);
    EXPECT_EQ(log->count("reconnecting 1"), 1u);
}

// Route removal throws during the first attempt; the run ends in ConnectingTLSFailed with no
// uptime, one TLS failure and no reconnect.
TEST_F(RunSessionTest, AStepThatThrowsFailsThatStepAndEndsTheRun)
{
    FakeGatewayProcess gateway({});
    auto s = settings();
    s.host_routes.remove = [](std::string_view) -> std::expected<void, std::string> {
        throw std::runtime_error("route table fault");
    };
    start(gateway.gateway_text(), std::move(s));
    const auto ended = wait_for_run_end();
    EXPECT_EQ(ended["engine_state"], "ConnectingTLSFailed");
    EXPECT_TRUE(ended["uptime_secs"].is_null());
    EXPECT_EQ(log->count("Connect TLS failed"), 1u);
    // The record holds no run any more: the next connect starts one.
    EXPECT_EQ(engine_connect(*engine_, {gateway.gateway_text(), "alice", "secret"}).value(),
              R"({"ok":true,"status":"connecting"})");
}

// A disconnect is noticed only by a running pump: an attempt under way goes on to its end, and the
// disconnect waits for it.
TEST_F(RunSessionTest, DisconnectDuringAReconnectAttemptEndsTheRunWithoutAnotherTry)
{
    // The reconnect's tunnel request (the cookie is held, so no login) is answered late and refused.
    FakeGatewayProcess gateway({"--at", "1@0.2 drop", "--answer-delay", "0.5", "--tunnel-status", "403",
                                "--tunnel-status-on", "2"});
    start(gateway.gateway_text(), settings());
    // Waits until the first reconnect is inside its tunnel request, which the gateway answers only
    // after 0.5 s.
    wait_for([&](const auto& s) { return log->count("reconnecting 1") == 1 && s["engine_state"] == "ConnectTunnel"; });
    EXPECT_EQ(engine_disconnect(*engine_).value(), R"({"ok":true,"status":"disconnected"})");
    const auto after = status();
    EXPECT_EQ(after["state"], "disconnected");
    // Because the disconnect returned only after that attempt finished, the state left is the
    // refused request's, and no second reconnect was tried.
    EXPECT_EQ(after["engine_state"], "ConnectTunnelFailed");
    EXPECT_EQ(log->count("Connect Tunnel Status = 403"), 1u);
    EXPECT_EQ(log->count("reconnecting 2"), 0u);
    EXPECT_EQ(gateway.record()["counters"]["tunnel_requests"], 2);
}

TEST_F(RunSessionTest, DisconnectDuringTheReconnectWaitEndsTheNextTunnelAtOnce)
{
    FakeGatewayProcess gateway({"--at", "1@0.2 drop"});
    auto s = settings();
    s.reconnect_unit = 250ms;  // the first reconnect waits 1 s
    start(gateway.gateway_text(), std::move(s));
    wait_for([&](const auto&) { return log->count("reconnecting 1") == 1; });
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(engine_disconnect(*engine_).value(), R"({"ok":true,"status":"disconnected"})");
    // Answered only after the rest of the wait and one more attempt, whose pump ends at once.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 500ms);
    const auto after = status();
    EXPECT_EQ(after["state"], "disconnected");
    EXPECT_EQ(after["engine_state"], "NotRunning");
    // Two tunnels: the one that dropped and the one made after the wait, which ended at once with
    // one Tunnel shutdown and the route removed.
    EXPECT_EQ(gateway.record()["counters"]["tunnels"], 2);
    EXPECT_EQ(log->count("Tunnel shutdown"), 1u);
    EXPECT_EQ(calls.events().back(), "remove 127.0.0.1");
}

// One row per way the first attempt can fail: the test name, the gateway options, the engine_state
// the run must end in and the exact platform calls.
struct FirstFailure {
    const char* name;
    std::vector<std::string> gateway_options;
    const char* state;
    std::vector<std::string> events;
    // A refused password's answer is the one console line of a failed login.
    bool prints_password_answer = false;
};

class FirstAttemptFailure : public RunSessionTest, public ::testing::WithParamInterface<FirstFailure> {};

TEST_P(FirstAttemptFailure, EndsTheRunInItsState)
{
    const auto& c = GetParam();
    FakeGatewayProcess gateway(c.gateway_options);
    start(gateway.gateway_text(), settings());
    const auto ended = wait_for_run_end();
    EXPECT_EQ(ended["engine_state"], c.state);
    EXPECT_TRUE(ended["uptime_secs"].is_null());
    EXPECT_EQ(calls.events(), c.events);
    EXPECT_EQ(log->count("reconnecting 1"), 0u);
    // Only the refused-password row prints, and its console output starts with the password result
    // line. Every row must leave the error stream empty.
    EXPECT_EQ(log->out().starts_with("password result:\r\n"), c.prints_password_answer) << log->out();
    EXPECT_EQ(log->err(), "");
}

// Each row records only the opening remove and no add. This includes the two CreateTunFailed rows,
// whose tunnel answers cannot be turned into adapter settings.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstAttemptFailure,
    ::testing::Values(
        FirstFailure{"refused_password", {"--username", "alice", "--password", "other"}, "AuthFailed", {"remove 127.0.0.1"}, true},
        FirstFailure{"login_marker_missing", {"--login-answer", "username=no-request-marker"}, "AuthFailed", {"remove 127.0.0.1"}},
        FirstFailure{"tunnel_refused", {"--tunnel-status", "403"}, "ConnectTunnelFailed", {"remove 127.0.0.1"}},
        FirstFailure{"address_not_ip", {"--address", "not-an-ip"}, "CreateTunFailed", {"remove 127.0.0.1"}},
        FirstFailure{"netmask_missing", {"--netmask-header", "missing"}, "CreateTunFailed", {"remove 127.0.0.1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A gateway that answers a login or tunnel request with an answer that never ends: the step fails
// as for any broken answer once the answer passes its bound (64 KiB of head, 1 MiB of body), and the
// client goes away instead of taking what the gateway goes on sending.
struct EndlessAnswerCase {
    const char* step;
    const char* shape;
    const char* state;
    const char* warning;
};

class EndlessAnswerFromTheGateway : public RunSessionTest, public ::testing::WithParamInterface<EndlessAnswerCase> {};

TEST_P(EndlessAnswerFromTheGateway, FailsTheStepAndStopsReading)
{
    const auto& c = GetParam();
    // The option joins step and shape, for example "tunnel=huge-chunk".
    FakeGatewayProcess gateway({"--endless-answer", std::string(c.step) + "=" + c.shape});
    start(gateway.gateway_text(), settings());
    const auto ended = wait_for_run_end();
    EXPECT_EQ(ended["engine_state"], c.state);
    EXPECT_EQ(log->count(c.warning), 1u);
    // Only the opening remove is recorded, and nothing is printed to the console.
    EXPECT_EQ(calls.events(), std::vector<std::string>{"remove 127.0.0.1"});
    EXPECT_EQ(log->out(), "");

    // The gateway notices the client's close a little after the run has ended.
    nlohmann::json endless;
    // Re-reads the record for up to 20 s until the last connection's endless_answer has an end
    // string.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        endless = gateway.record()["connections"].back().value("endless_answer", nlohmann::json::object());
        if (endless.value("end", nlohmann::json()).is_string()) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(endless["end"], "client went away");
    // The gateway sends at most 16 MiB. What it got rid of before the client went away is the
    // client's bound and what the socket buffers on both ends held: far less than that.
    EXPECT_LT(endless["sent"].get<std::size_t>(), 8u * 1024 * 1024);
}

// Names join step and shape with underscores, for example "tunnel_huge_length".
INSTANTIATE_TEST_SUITE_P(
    Steps, EndlessAnswerFromTheGateway,
    ::testing::Values(EndlessAnswerCase{"init", "header-line", "AuthFailed", "Auth failed"},
                      EndlessAnswerCase{"username", "huge-length", "AuthFailed", "Auth failed"},
                      EndlessAnswerCase{"password", "huge-chunk", "AuthFailed", "Auth failed"},
                      EndlessAnswerCase{"tunnel", "header-line", "ConnectTunnelFailed", "Connect Tunnel Req failed"},
                      EndlessAnswerCase{"tunnel", "huge-length", "ConnectTunnelFailed", "Connect Tunnel Req failed"},
                      EndlessAnswerCase{"tunnel", "huge-chunk", "ConnectTunnelFailed", "Connect Tunnel Req failed"}),
    [](const auto& info) {
        std::string name = std::string(info.param.step) + "_" + info.param.shape;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The route was already added when the factory fails, so the run removes it again. The factory's
// text "device busy" appears in the failure log line.
TEST_F(RunSessionTest, AFailedAdapterCreationRemovesTheRouteItAdded)
{
    FakeGatewayProcess gateway({});
    start(gateway.gateway_text(),
          settings([](asio::any_io_executor, const AdapterSettings&) -> std::expected<std::unique_ptr<Adapter>, std::string> {
              return std::unexpected("device busy");
          }));
    EXPECT_EQ(wait_for_run_end()["engine_state"], "CreateTunFailed");
    EXPECT_EQ(calls.events(), (std::vector<std::string>{"remove 127.0.0.1", "add 127.0.0.1", "remove 127.0.0.1"}));
    EXPECT_EQ(log->count("Failed to create tun device busy"), 1u);
    EXPECT_EQ(log->count("run tunnel failed"), 1u);
}

TEST_F(RunSessionTest, AGatewayTextThatCannotBeReachedFailsTheConnect)
{
    // Neither text resolves: one has no port, and the other uses the reserved .invalid domain.
    // Each start replaces the previous engine.
    for (const auto* gateway : {"no-port-here", "host.invalid:443"}) {
        start(gateway, settings());
        EXPECT_EQ(wait_for_run_end()["engine_state"], "ConnectingTLSFailed") << gateway;
    }
    EXPECT_EQ(log->count("Connect TLS failed"), 2u);
}

TEST_F(RunSessionTest, AHandshakeThatNeverCompletesIsBounded)
{
    // A listener that never accepts: the kernel completes TCP, and the TLS hello is never read.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so bind picks a free port, which getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    const auto began = std::chrono::steady_clock::now();
    start("127.0.0.1:" + std::to_string(ntohs(address.sin_port)), settings());
    EXPECT_EQ(wait_for_run_end()["engine_state"], "ConnectingTLSFailed");
    // The 300 ms handshake limit from settings must end the run well inside 5 s, even though the
    // TCP connect succeeds.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    ::close(listener);
}

}  // namespace
}  // namespace halvane::engine
