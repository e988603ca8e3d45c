// Time-outs that a client cannot escape by trickling bytes across them, through real HTTP on
// loopback.
#include "support/loopback_client.hpp"
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace halvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Many clients that trickle bytes across a deadline, then fall silent. Several senders outpace the
// one worker, so that its reads mostly complete at once and wait in its queue: a time-out that ends
// only the read pending at its moment finds none to end there.
class Trickle : public ::testing::Test {
protected:
    static constexpr std::size_t kClients = 40;
    static constexpr std::size_t kSenders = 4;
    // Generous against the shortened time-outs, for a loaded machine; a connection that escapes its
    // time-out stays open for good and is caught all the same.
    static constexpr auto kLateness = 3s;

    static server::ServerSettings settings()
    {
        auto settings = test_settings();
        settings.workers = 1;
        // Full with the trickling clients: a new connection is served only once one of them is gone.
        settings.max_connections_per_worker = kClients;
        settings.head_timeout = 500ms;
        settings.disconnect_timeout = 500ms;
        return settings;
    }

    void send_to_all(std::string_view bytes)
    {
        for (const auto& client : clients) {
            client->send(bytes);
        }
    }

    // A byte at a time to each client in turn, from shortly before the deadline to shortly after.
    void trickle_across(Clock::time_point deadline)
    {
        std::this_thread::sleep_until(deadline - 100ms);
        const auto end = deadline + 100ms;
        std::vector<std::jthread> senders;
        for (std::size_t first = 0; first < kSenders; ++first) {
            senders.emplace_back([this, first, end] {
                while (Clock::now() < end) {
                    for (std::size_t i = first; i < clients.size(); i += kSenders) {
                        clients[i]->send("a");
                    }
                }
            });
        }
    }

    static std::chrono::milliseconds until(Clock::time_point due)
    {
        return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()));
    }

    TestService service{settings()};
    std::vector<std::unique_ptr<LoopbackClient>> clients = [this] {
        std::vector<std::unique_ptr<LoopbackClient>> opened;
        for (std::size_t i = 0; i < kClients; ++i) {
            opened.push_back(std::make_unique<LoopbackClient>(service.endpoint()));
        }
        return opened;
    }();
};

TEST_F(Trickle, EveryHeadTrickledAcrossItsDeadlineIs408)
{
    const auto connected = Clock::now();
    send_to_all("GET /status HTTP/1.1\r\nX-Trickle: ");
    trickle_across(connected + settings().head_timeout);

    const auto due = connected + settings().head_timeout + kLateness;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const auto answer = clients[i]->read_answer(until(due));
        if (answer) {
            EXPECT_EQ(answer->status, 408u) << "client " << i;
        } else {
            EXPECT_TRUE(clients[i]->closed_without_answer(0ms)) << "client " << i << " is still open";
        }
    }
}

TEST_F(Trickle, EveryConnectionTrickledAcrossItsClosingDeadlineIsDropped)
{
    send_to_all("GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n");
    for (const auto& client : clients) {
        ASSERT_EQ(client->read_answer().value_or(HttpAnswer{}).status, 200u);
    }
    const auto answered = Clock::now();
    trickle_across(answered + settings().disconnect_timeout);

    // Our side was shut with the answer, so only room on the worker tells that a connection is gone.
    const auto due = answered + settings().disconnect_timeout + kLateness;
    std::vector<std::unique_ptr<LoopbackClient>> next;
    for (std::size_t i = 0; i < kClients; ++i) {
        next.push_back(std::make_unique<LoopbackClient>(service.endpoint()));
        next.back()->send("GET /metrics HTTP/1.1\r\n\r\n");
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        EXPECT_EQ(next[i]->read_answer(until(due)).value_or(HttpAnswer{}).status, 200u) << "client " << i;
    }
}

}  // namespace
}  // namespace halvane::testing
