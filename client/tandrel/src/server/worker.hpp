#pragma once

#include "server/app.hpp"
#include "server/settings.hpp"
#include <unique_fd.hpp>

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <unordered_set>

namespace halvane::server {

class Session;

// One worker thread with its own single-threaded runtime and its own application; every request
// of a connection is handled here, one after the other.
class Worker {
public:
    Worker(const ServerSettings& settings, AppFactory factory, std::function<void()> room_available);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The thread body: builds the application, then serves until stopped.
    void run();

    // Called by the acceptor thread: whether another connection may be handed over, and handing
    // one over.
    [[nodiscard]] bool has_room() const;
    void take(system::UniqueFd socket, std::chrono::steady_clock::time_point accepted_at);

    // Closes every connection without an answer and ends run(), as soon as the worker's thread is
    // free to do so.
    void force_stop();

    // Set the moment a forced stop is asked for, before the worker's thread gets to it: a handler
    // that finishes afterwards has its answer dropped.
    [[nodiscard]] bool stop_requested() const { return stop_requested_.load(std::memory_order_relaxed); }

    [[nodiscard]] const ServerSettings& settings() const { return settings_; }
    [[nodiscard]] const App& app() const { return *app_; }

    void session_opened(Session* session);
    void session_closed(Session* session);

private:
    void start_session(system::UniqueFd socket, std::chrono::steady_clock::time_point accepted_at);
    void connection_ended();

    const ServerSettings& settings_;
    AppFactory factory_;
    std::function<void()> room_available_;
    std::optional<App> app_;
    std::atomic<std::size_t> open_connections_{0};
    std::atomic<bool> stop_requested_{false};
    bool stopping_ = false;
    std::unordered_set<Session*> sessions_;
    // Last member, so it goes first: destroying it destroys the sessions still pending on it, and
    // they unregister from the members above.
    asio::io_context io_{1};
};

}  // namespace halvane::server
