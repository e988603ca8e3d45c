#include "server/listen_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace halvane::server {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::expected<system::UniqueFd, std::error_code> open_listen_socket(const boost::asio::ip::tcp::endpoint& endpoint, int backlog)
{
    system::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) {
        return std::unexpected(last_error());
    }
    // On Linux this lets no second socket listen on the port (a port in use is refused all the
    // same); without it, connections this service closed itself would keep the port in TIME_WAIT
    // and a restart would fail for a minute.
    const int reuse = 1;
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        return std::unexpected(last_error());
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port());
    address.sin_addr.s_addr = htonl(endpoint.address().to_v4().to_uint());
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::unexpected(last_error());
    }
    if (::listen(socket.get(), backlog) != 0) {
        return std::unexpected(last_error());
    }
    return socket;
}

boost::asio::ip::tcp::endpoint bound_endpoint(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return {boost::asio::ip::address_v4(ntohl(address.sin_addr.s_addr)), ntohs(address.sin_port)};
}

}  // namespace halvane::server
