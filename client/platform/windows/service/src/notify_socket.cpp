/*
 * Connects a datagram socket to the address systemd gives for notify messages and sends single
 * messages on it; every failure comes back as an errno value.
 */
#include "notify_socket.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace halvane::service_host {

std::expected<NotifySocket, int> NotifySocket::connect(std::string_view address)
{
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    // Only a path or an abstract name is accepted; any other form fails with EAFNOSUPPORT before a
    // socket is made.
    if (!address.starts_with('/') && !address.starts_with('@')) {
        return std::unexpected(EAFNOSUPPORT);
    }
    if (address.size() > sizeof peer.sun_path) {
        return std::unexpected(ENAMETOOLONG);
    }
    std::memcpy(peer.sun_path, address.data(), address.size());
    // The leading '@' becomes a NUL byte, so "@x" names the abstract socket "\0x".
    if (address.starts_with('@')) {
        peer.sun_path[0] = '\0';  // the abstract namespace; the name is not terminated
    }
    // The length counts only the bytes given, with no terminator: for "/run/n" it is the offset of
    // sun_path plus 6.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());

    system::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return std::unexpected(errno);
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), length) != 0) {
        return std::unexpected(errno);
    }
    return NotifySocket(std::move(fd));
}

std::expected<void, int> NotifySocket::send(std::string_view message) const
{
    ssize_t sent;
    do {
        // MSG_NOSIGNAL makes a send to a peer that has gone fail with EPIPE instead of raising
        // SIGPIPE; sends cut short by a signal are retried.
        sent = ::send(fd_.get(), message.data(), message.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace halvane::service_host
