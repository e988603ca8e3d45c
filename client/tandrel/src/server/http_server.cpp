/*
 * Binds the listening socket, then on start builds the workers and the acceptor and runs each on
 * its own thread, all sharing one ServerCore. Workers report freed room by posting to the
 * acceptor's runtime, so every Acceptor call happens on its thread. force_stop posts the
 * acceptor's stop to that runtime and stops each worker; the destructor forces a stop and joins,
 * unless abandon_threads has detached the threads first.
 */
#include "server/http_server.hpp"

#include "logger.hpp"
#include "server/acceptor.hpp"
#include "server/listen_socket.hpp"
#include "server/worker.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <optional>

namespace halvane::server {

// What the threads share; each thread holds a reference, so it outlives an abandoned server.
struct ServerCore {
    explicit ServerCore(ServerSettings settings) : settings(std::move(settings)) {}

    const ServerSettings settings;
    system::UniqueFd listen_socket;
    boost::asio::ip::tcp::endpoint endpoint;
    // Destroyed in reverse: the acceptor first, then the workers, whose last connections may still
    // post to the acceptor's runtime, then that runtime.
    asio::io_context acceptor_io{1};
    std::vector<std::shared_ptr<Worker>> workers;
    std::optional<Acceptor> acceptor;
};

std::expected<std::unique_ptr<HttpServer>, std::error_code> HttpServer::bind(ServerSettings settings)
{
    auto core = std::make_shared<ServerCore>(std::move(settings));
    auto socket = open_listen_socket(core->settings.endpoint, core->settings.backlog);
    if (!socket) {
        return std::unexpected(socket.error());
    }
    // Read back from the socket, so a requested port 0 is reported as the port actually bound.
    core->endpoint = bound_endpoint(socket->get());
    core->listen_socket = std::move(*socket);
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(core)));
}

HttpServer::HttpServer(std::shared_ptr<ServerCore> core) : core_(std::move(core)) {}

boost::asio::ip::tcp::endpoint HttpServer::local_endpoint() const { return core_->endpoint; }

std::expected<void, std::error_code> HttpServer::start(AppFactory factory)
{
    auto& core = *core_;
    const auto room_available = [&core] {
        asio::post(core.acceptor_io, [&core] { core.acceptor->room_available(); });
    };
    for (std::size_t i = 0; i < core.settings.workers; ++i) {
        core.workers.push_back(std::make_shared<Worker>(core.settings, factory, room_available));
    }
    core.acceptor.emplace(core.acceptor_io, std::move(core.listen_socket), core.workers, core.settings);

    logging::info(kServerLogTarget, "starting {} workers", core.settings.workers);
    try {
        for (const auto& worker : core.workers) {
            // Each thread keeps its own copy of core_, so the shared state outlives the HttpServer
            // when the threads are abandoned.
            threads_.emplace_back([core = core_, worker] { worker->run(); });
        }
        threads_.emplace_back([core = core_] {
            // The guard keeps run from returning while the acceptor has no wait pending, as when
            // it is parked for room.
            const auto work = asio::make_work_guard(core->acceptor_io);
            core->acceptor->start();
            core->acceptor_io.run();
        });
    } catch (const std::system_error& error) {
        // Threads already started stay in threads_ and are joined by the destructor after this
        // stop.
        force_stop();
        return std::unexpected(error.code());
    }
    logging::info(kServerLogTarget, "listening on: {}:{}", core.endpoint.address().to_string(), core.endpoint.port());
    return {};
}

void HttpServer::force_stop()
{
    auto& core = *core_;
    if (core.acceptor) {
        // Posted so stop runs on the acceptor thread, where every other Acceptor call runs.
        asio::post(core.acceptor_io, [&core] {
            core.acceptor->stop();
            core.acceptor_io.stop();
        });
    }
    for (const auto& worker : core.workers) {
        worker->force_stop();
    }
}

void HttpServer::abandon_threads()
{
    for (auto& thread : threads_) {
        thread.detach();
    }
    threads_.clear();
}

HttpServer::~HttpServer()
{
    force_stop();
    for (auto& thread : threads_) {
        thread.join();
    }
}

}  // namespace halvane::server
