/*
 * Builds an in-process tandrel service for tests: an engine whose connection runs follow the
 * scripted TestRuns, an HttpServer bound from the given settings, and an app factory that builds
 * each application from the shared AppState. The Gate holds engine threads in the "attempt" run
 * until a test opens it. The destructor opens the gate and disconnects the engine before tearing
 * the server down.
 */
#include "test_service.hpp"

#include "api_routes.hpp"

#include <recording_sink.hpp>

#include <stdexcept>
#include <thread>

namespace halvane::testing {

void Gate::open()
{
    // Setting open_ under the mutex before notifying ensures a waiter checking the predicate
    // cannot miss it; the gate never closes again, so later waits return at once.
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

void Gate::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
}

namespace {

void set_state(engine::EngineRecord& record, engine::EngineState state)
{
    // When lock() yields nothing, the state is left unchanged.
    if (auto inner = record.lock()) {
        (*inner)->state = state;
    }
}

}  // namespace

engine::ConnectionRun TestRuns::run()
{
    // Both byte counters are ignored, so traffic stays at zero, as the status checks expect.
    return [this](engine::EngineConfig config, engine::SharedEngineRecord record, engine::ByteCounter,
                  engine::ByteCounter, engine::SharedCancellationToken token) -> boost::asio::awaitable<void> {
        using engine::EngineState;
        if (config.gateway == "pump") {
            set_state(*record, EngineState::Running);
            // Only "pump" awaits the token; the other runs end without looking at it.
            co_await token->wait();
            set_state(*record, EngineState::NotRunning);
        } else if (config.gateway == "attempt") {
            set_state(*record, EngineState::Auth);
            // Blocks the thread running the coroutine, not just the coroutine.
            gate.wait();
            set_state(*record, EngineState::AuthFailed);
        } else if (config.gateway == "poison") {
            // The lock is still held when the throw unwinds the coroutine, so the record is locked
            // at the moment of failure, and end_of_run_clearing is skipped on this path.
            auto inner = record->lock();
            throw std::runtime_error("failed while holding the record");
        } else {
            set_state(*record, EngineState::ConnectingTLSFailed);
        }
        engine::end_of_run_clearing(*record);
    };
}

server::ServerSettings test_settings()
{
    server::ServerSettings settings;
    // Port 0 lets the OS choose a free port, read back through endpoint().
    settings.endpoint.port(0);
    settings.workers = 2;
    return settings;
}

// runs is declared before state, so it is constructed first and runs.run() can capture it.
TestService::TestService(server::ServerSettings settings)
    : state(std::make_shared<const tandrel::AppState>(
          tandrel::AppState{engine::engine_new(runs.run(), std::make_shared<engine::test::RecordingSink>())}))
{
    auto bound = server::HttpServer::bind(std::move(settings));
    if (!bound) {
        throw std::runtime_error("bind: " + bound.error().message());
    }
    server = std::move(*bound);
    // The factory captures a copy of the shared pointer, so every app it builds keeps the state
    // alive.
    if (auto started = server->start([state = state] { return tandrel::build_app(state); }); !started) {
        throw std::runtime_error("start: " + started.error().message());
    }
}

TestService::~TestService()
{
    // Free every engine thread first: the server's teardown waits for workers, and a worker may be
    // blocked in a disconnect.
    runs.gate.open();
    engine::engine_disconnect(state->engine);
    server.reset();
}

}  // namespace halvane::testing
