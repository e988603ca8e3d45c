#pragma once

#include "app_state.hpp"
#include "server/http_server.hpp"

#include <eventually.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace halvane::testing {

using namespace std::chrono_literals;

// A door that test runs wait at, blocking their engine thread like an attempt under way.
class Gate {
public:
    void open();
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Runs chosen by the gateway text: "pump" stays up until cancelled, "attempt" is blind to the
// token until the gate opens, "poison" fails while holding the record's lock; any other gateway
// fails at once with ConnectingTLSFailed.
struct TestRuns {
    Gate gate;
    engine::ConnectionRun run();
};

// Server settings for tests: an ephemeral port and two workers, the service's time-outs.
server::ServerSettings test_settings();

// The service's server and application in this process, with an engine running TestRuns.
class TestService {
public:
    explicit TestService(server::ServerSettings settings = test_settings());
    ~TestService();

    [[nodiscard]] boost::asio::ip::tcp::endpoint endpoint() const { return server->local_endpoint(); }
    [[nodiscard]] const engine::Engine& engine() const { return state->engine; }

    TestRuns runs;
    std::shared_ptr<const tandrel::AppState> state;
    std::unique_ptr<server::HttpServer> server;
};

}  // namespace halvane::testing
