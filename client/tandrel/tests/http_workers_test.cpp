// Workers, connection limits and the forced stop, through real HTTP on loopback.
#include "support/loopback_client.hpp"
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <future>

namespace halvane::testing {
namespace {

// Each constant is a whole request, ready to send as is.
const std::string kStatus = "GET /status HTTP/1.1\r\n\r\n";
const std::string kMetrics = "GET /metrics HTTP/1.1\r\n\r\n";
const std::string kDisconnect = "POST /disconnect HTTP/1.1\r\nContent-Length: 0\r\n\r\n";

// A POST to /connect whose JSON carries the given gateway, with a fixed username and password.
std::string connect_to(std::string_view gateway)
{
    return request_with_body("POST", "/connect", "Content-Type: application/json\r\n",
                             R"({"gateway":")" + std::string(gateway) + R"(","username":"u","password":"p"})");
}

bool engine_running(const TestService& service)
{
    // The record lock is held only for this expression, and no inner record counts as not running.
    auto inner = service.engine().record->lock();
    return inner && (*inner)->running;
}

TEST(Workers, ADisconnectBlocksOnlyItsOwnWorker)
{
    TestService service;
    // Accepted in this order, the two connections land on the two workers.
    LoopbackClient first(service.endpoint());
    LoopbackClient second(service.endpoint());
    first.send(connect_to("attempt"));
    ASSERT_EQ(first.read_answer().value_or(HttpAnswer{}).status, 200u);
    // Waits until the engine started by the first connect reaches Auth before disconnecting.
    ASSERT_TRUE(eventually([&] {
        auto inner = service.engine().record->lock();
        return inner && (*inner)->state == engine::EngineState::Auth;
    }));

    first.send(kDisconnect);
    // The engine has stopped, but the first worker is still held in the disconnect and its answer
    // is not yet sent.
    ASSERT_TRUE(eventually([&] { return !engine_running(service); }));
    // The second worker still answers: a connect is refused as already connected, and status
    // reports the engine as not running.
    second.send(connect_to("pump"));
    EXPECT_EQ(second.read_answer().value_or(HttpAnswer{}).body,
              R"({"ok":false,"status":"already_connected","data":{"ok":false,"status":"already_connected"},"error":null})");
    second.send(kStatus);
    EXPECT_EQ(second.read_answer().value_or(HttpAnswer{}).body,
              R"({"ok":true,"status":null,"data":{"bytes_in":0,"bytes_out":0,"engine_state":"NotRunning","ok":true,"state":"disconnected","uptime_secs":null},"error":null})");
    EXPECT_TRUE(first.silent_for(100ms)) << "the disconnect answers only when the engine thread has ended";

    // Opening the test service's gate lets the held disconnect finish, and its answer follows.
    service.runs.gate.open();
    EXPECT_EQ(first.read_answer().value_or(HttpAnswer{}).body,
              R"({"ok":true,"status":"disconnected","data":{"ok":true,"status":"disconnected"},"error":null})");
    // With the disconnect done, the same connect now starts connecting.
    second.send(connect_to("pump"));
    EXPECT_EQ(second.read_answer().value_or(HttpAnswer{}).body,
              R"({"ok":true,"status":"connecting","data":{"ok":true,"status":"connecting"},"error":null})");
}

TEST(Workers, FullWorkersArePassedOverAndNothingIsAcceptedWhileAllAreFull)
{
    auto settings = test_settings();
    // One connection per worker, so two open connections fill both workers.
    settings.max_connections_per_worker = 1;
    TestService service(settings);

    auto first = std::make_unique<LoopbackClient>(service.endpoint());
    first->send(kMetrics);
    ASSERT_TRUE(first->read_answer());
    auto second = std::make_unique<LoopbackClient>(service.endpoint());
    second->send(kMetrics);
    ASSERT_TRUE(second->read_answer());

    LoopbackClient waiting(service.endpoint());
    waiting.send(kMetrics);
    // No worker takes the third connection, so its request goes unanswered.
    EXPECT_TRUE(waiting.silent_for(300ms)) << "both workers are at their limit";

    // The second worker gets room; the first is still full and next in turn, so it is passed over.
    second.reset();
    EXPECT_EQ(waiting.read_answer().value_or(HttpAnswer{}).status, 200u);
    first->send(kMetrics);
    // The first connection was never disturbed and still answers.
    EXPECT_EQ(first->read_answer().value_or(HttpAnswer{}).status, 200u);
}

TEST(ForcedStop, DropsConnectionsAtOnceAndLeavesTheEngineAlone)
{
    TestService service;
    ASSERT_EQ(request_once(service.endpoint(), connect_to("pump"))->status, 200u);
    // The engine must be running, so that the stop can be shown to leave it running.
    ASSERT_TRUE(eventually([&] {
        auto inner = service.engine().record->lock();
        return inner && (*inner)->state == engine::EngineState::Running;
    }));
    // The token is copied out under the lock so that cancellation can be checked after the stop.
    engine::SharedCancellationToken token;
    {
        auto inner = service.engine().record->lock();
        token = (*inner)->cancel_token;
    }

    LoopbackClient idle(service.endpoint());
    LoopbackClient half_sent(service.endpoint());
    // This head is left unfinished, to show that force_stop does not wait for it.
    half_sent.send("GET /status HTTP/1.1\r\n");
    ASSERT_TRUE(idle.silent_for(50ms));

    service.server->force_stop();
    // Both connections, idle and mid-head, are closed without answers, while the engine keeps
    // running and its token stays uncancelled.
    EXPECT_TRUE(idle.closed_without_answer(2s));
    EXPECT_TRUE(half_sent.closed_without_answer(2s));
    EXPECT_TRUE(engine_running(service));
    EXPECT_FALSE(token->is_cancelled());
}

TEST(ForcedStop, WaitsForNoWorkerBlockedInADisconnect)
{
    TestService service;
    LoopbackClient client(service.endpoint());
    client.send(connect_to("attempt"));
    ASSERT_EQ(client.read_answer().value_or(HttpAnswer{}).status, 200u);
    client.send(kDisconnect);
    // The worker is now held in the disconnect, as in the test above.
    ASSERT_TRUE(eventually([&] { return !engine_running(service); }));

    const auto stopping = std::chrono::steady_clock::now();
    service.server->force_stop();
    // force_stop returns within a second, even though a worker is blocked.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
    // Its connection is dropped without an answer once the worker is free again.
    service.runs.gate.open();
    EXPECT_TRUE(client.closed_without_answer());
}

}  // namespace
}  // namespace halvane::testing
