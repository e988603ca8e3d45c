#pragma once

#include <unique_fd.hpp>

#include <boost/asio/ip/tcp.hpp>

#include <expected>
#include <system_error>

namespace halvane::server {

// A listening TCP socket on one IPv4 address: not inherited by child processes, exclusive to this
// process (Linux's SO_REUSEADDR only lets it bind past lingering TIME_WAIT connections), non-blocking. On failure the socket is closed and the system's error returned.
std::expected<system::UniqueFd, std::error_code> open_listen_socket(const boost::asio::ip::tcp::endpoint& endpoint,
                                                             int backlog);

// The address the socket is bound to (the port chosen by the system when 0 was asked for).
boost::asio::ip::tcp::endpoint bound_endpoint(int socket);

}  // namespace halvane::server
