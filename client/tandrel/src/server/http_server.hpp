#pragma once

#include "server/app.hpp"
#include "server/settings.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <expected>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace halvane::server {

struct ServerCore;

// The loopback HTTP server: one acceptor thread and the workers, each thread with its own runtime.
class HttpServer {
public:
    // Creates, binds and listens on the settings' endpoint. No thread runs yet.
    static std::expected<std::unique_ptr<HttpServer>, std::error_code> bind(ServerSettings settings);

    // Starts the acceptor thread and the workers; each worker builds its application with
    // `factory` on its own thread.
    std::expected<void, std::error_code> start(AppFactory factory);

    [[nodiscard]] boost::asio::ip::tcp::endpoint local_endpoint() const;

    // Stops accepting and tells every worker to drop its connections and stop, without waiting for
    // any of them.
    void force_stop();

    // Lets the threads end on their own; nobody will wait for them.
    void abandon_threads();

    // Stops the server and waits for every thread (tests; the service abandons them).
    ~HttpServer();

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

private:
    explicit HttpServer(std::shared_ptr<ServerCore> core);

    std::shared_ptr<ServerCore> core_;
    std::vector<std::thread> threads_;
};

}  // namespace halvane::server
