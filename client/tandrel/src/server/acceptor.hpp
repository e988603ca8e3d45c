#pragma once

#include "server/settings.hpp"
#include <unique_fd.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace halvane::server {

class Worker;

// Accepts connections on the acceptor thread and hands each to the next worker in turn, passing
// over workers at their connection limit; when all are at it, accepts nothing until one has room.
// Every member function runs on the acceptor's own runtime.
class Acceptor {
public:
    Acceptor(asio::io_context& io, system::UniqueFd listen_socket, std::vector<std::shared_ptr<Worker>> workers,
             const ServerSettings& settings);

    void start();
    // A worker that was at its limit has closed a connection.
    void room_available();
    void stop();

private:
    void wait_readable();
    void accept_ready();
    [[nodiscard]] std::optional<std::size_t> next_with_room() const;

    asio::ip::tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<Worker>> workers_;
    const ServerSettings& settings_;
    asio::steady_timer retry_timer_;
    std::size_t next_worker_ = 0;
    bool waiting_for_room_ = false;
    bool stopped_ = false;
};

}  // namespace halvane::server
