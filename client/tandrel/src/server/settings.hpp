#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>

namespace halvane::server {

namespace asio = boost::asio;

// One worker per logical processor; 2 when the system reports none.
std::size_t default_worker_count();

// Everything the loopback server needs to know; the defaults are the service's own settings, tests
// shorten the time-outs and pick an ephemeral port.
struct ServerSettings {
    asio::ip::tcp::endpoint endpoint{asio::ip::make_address_v4("127.0.0.1"), 18999};
    int backlog = 1024;
    std::size_t workers = default_worker_count();
    // A worker at this many open connections is given no new one until one of them closes.
    std::size_t max_connections_per_worker = 25'600;
    // From acceptance until the first request head is complete; also for a later head, from its
    // first byte.
    std::chrono::milliseconds head_timeout{5000};
    // Reading a request's body, from the end of its head, takes at most this long.
    std::chrono::milliseconds body_timeout{5000};
    // Writing an answer takes at most this long.
    std::chrono::milliseconds answer_timeout{5000};
    // An idle persistent connection is closed when no next request begins within this time.
    std::chrono::milliseconds keep_alive{5000};
    // Closing a connection (our side shut down, waiting for the peer's) takes at most this long.
    std::chrono::milliseconds disconnect_timeout{1000};
    // After a failed accept for lack of resources the acceptor waits before trying again.
    std::chrono::milliseconds accept_retry_pause{500};
    std::size_t max_head_bytes = 131'072;
    std::size_t max_header_fields = 96;
    // The largest JSON body, counted after decoding.
    std::size_t json_body_limit = 2'097'152;
};

inline constexpr const char* kServerLogTarget = "halvane_http";

}  // namespace halvane::server
