/*
 * Runs one worker's single-threaded io_context and the sessions on it. The acceptor thread checks
 * has_room and calls take, which counts the connection and posts its session's start onto this
 * thread. connection_ended gives the count back and may wake the acceptor. force_stop sets its
 * flag at once, then aborts every registered session and stops the loop from a posted handler.
 */
#include "server/worker.hpp"

#include "logger.hpp"
#include "server/session.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <exception>

namespace halvane::server {

Worker::Worker(const ServerSettings& settings, AppFactory factory, std::function<void()> room_available)
    : settings_(settings), factory_(std::move(factory)), room_available_(std::move(room_available))
{
}

void Worker::run()
{
    // Built on the worker's own thread, so each worker has an application of its own.
    app_.emplace(factory_());
    const auto work = asio::make_work_guard(io_);
    io_.run();
}

bool Worker::has_room() const
{
    return open_connections_.load(std::memory_order_acquire) < settings_.max_connections_per_worker;
}

void Worker::take(system::UniqueFd socket, std::chrono::steady_clock::time_point accepted_at)
{
    // Counted before the post, so has_room already sees a connection whose session has not started
    // yet.
    open_connections_.fetch_add(1, std::memory_order_acq_rel);
    asio::post(io_, [this, socket = std::move(socket), accepted_at]() mutable {
        start_session(std::move(socket), accepted_at);
    });
}

void Worker::start_session(system::UniqueFd socket, std::chrono::steady_clock::time_point accepted_at)
{
    // A socket handed over before a forced stop but reached after it is not served, yet its count
    // is still given back.
    if (stopping_) {
        connection_ended();
        return;
    }
    asio::ip::tcp::socket connection(io_);
    boost::system::error_code error;
    connection.assign(asio::ip::tcp::v4(), socket.get(), error);
    if (error) {
        connection_ended();
        return;
    }
    static_cast<void>(socket.release());  // the asio socket owns it now
    connection.set_option(asio::ip::tcp::no_delay(true), error);
    auto session = std::make_shared<Session>(std::move(connection), *this, accepted_at);
    asio::co_spawn(io_, session->serve(), [session](std::exception_ptr failure) {
        // The timer's pending wait holds the session; releasing it lets the session go.
        session->release_timer();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& what) {
                logging::error(kServerLogTarget, "connection failed: {}", what.what());
            } catch (...) {
                logging::error(kServerLogTarget, "connection failed");
            }
        }
    });
}

void Worker::force_stop()
{
    stop_requested_.store(true, std::memory_order_relaxed);
    asio::post(io_, [this] {
        stopping_ = true;
        for (auto* session : sessions_) {
            session->abort();
        }
        io_.stop();
    });
}

void Worker::session_opened(Session* session) { sessions_.insert(session); }

void Worker::session_closed(Session* session)
{
    sessions_.erase(session);
    connection_ended();
}

void Worker::connection_ended()
{
    const auto before = open_connections_.fetch_sub(1, std::memory_order_acq_rel);
    // Only the drop from exactly the limit signals: with 25600, the step to 25599 calls
    // room_available and later steps do not.
    if (before == settings_.max_connections_per_worker && !stopping_) {
        room_available_();
    }
}

}  // namespace halvane::server
