/*
 * Talks to the kernel's routing netlink family over a raw socket with blocking calls. send stamps
 * each request with the next sequence number, and receive reads datagrams until the kernel's
 * acknowledgement, error or end mark for that number arrives, handing every other message of that
 * sequence to a visitor. change asks for an acknowledgement and ignores any content, while a
 * dump's messages go to the caller's visitor. System calls interrupted by a signal are repeated.
 */
#include "netlink/netlink_socket.hpp"

#include <linux/netlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace halvane::engine::netlink {

namespace {

// Larger than any datagram the kernel builds for a dump, so a truncated one means a broken answer.
constexpr std::size_t receive_buffer_size = 64 * 1024;

// The error an acknowledgement or an end mark carries: 0 or a negative errno.
std::expected<void, int> carried_error(const Message& message)
{
    int error = 0;
    // An acknowledgement carries 0 in its first four bytes; an end mark too short to hold a number
    // counts as success, but a short error message is malformed.
    if (message.payload.size() >= sizeof(error)) {
        std::memcpy(&error, message.payload.data(), sizeof(error));
    } else if (message.type == NLMSG_ERROR) {
        return std::unexpected(EBADMSG);
    }
    if (error < 0) {
        // The kernel sends the errno negated, so it is turned back into a positive value.
        return std::unexpected(-error);
    }
    return {};
}

}  // namespace

std::expected<Socket, int> Socket::open()
{
    system::UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valid()) {
        return std::unexpected(errno);
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // An all-zero address lets the kernel choose this socket's port id.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        return std::unexpected(errno);
    }
    return Socket(std::move(fd));
}

std::expected<std::uint32_t, int> Socket::send(Request& request, std::uint16_t extra_flags)
{
    // Each send takes a fresh number, so answers to earlier requests can be told apart.
    const auto sequence = next_sequence_++;
    const auto bytes = request.seal(sequence, extra_flags);
    // A zero port id addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        const auto sent = ::sendto(fd_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&kernel),
                                   sizeof(kernel));
        if (sent >= 0) {
            return sequence;
        }
        if (errno != EINTR) {
            return std::unexpected(errno);
        }
    }
}

std::expected<void, int> Socket::change(Request& request)
{
    const auto sequence = send(request, NLM_F_ACK);
    if (!sequence) {
        return std::unexpected(sequence.error());
    }
    // The visitor accepts anything, so only the acknowledgement's error decides the result.
    return receive(*sequence, [](const Message&) -> std::expected<void, int> { return {}; });
}

std::expected<std::uint32_t, int> Socket::send_dump(Request& request)
{
    return send(request, NLM_F_DUMP);
}

std::expected<void, int> Socket::receive_dump(std::uint32_t sequence, const DumpVisitor& each)
{
    return receive(sequence, each);
}

std::expected<void, int> Socket::receive(std::uint32_t sequence, const DumpVisitor& each)
{
    std::vector<std::byte> buffer(receive_buffer_size);
    for (;;) {
        sockaddr_nl sender{};
        iovec vector{.iov_base = buffer.data(), .iov_len = buffer.size()};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof(sender);
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        const auto received = ::recvmsg(fd_.get(), &header, 0);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno);
        }
        // A truncated datagram is refused whole rather than parsed in part.
        if ((header.msg_flags & MSG_TRUNC) != 0) {
            return std::unexpected(EMSGSIZE);
        }
        if (sender.nl_pid != 0) {
            continue;  // only the kernel answers our requests
        }
        const auto messages = split_messages(Bytes(buffer.data(), static_cast<std::size_t>(received)));
        if (!messages) {
            return std::unexpected(messages.error());
        }
        for (const auto& message : *messages) {
            // Left-over answers to an earlier request that was abandoned half-way are not ours.
            if (message.sequence != sequence || message.type == NLMSG_NOOP) {
                continue;
            }
            // For change the acknowledgement ends the wait; for a dump the end mark does, and an
            // error message ends either.
            if (message.type == NLMSG_ERROR || message.type == NLMSG_DONE) {
                return carried_error(message);
            }
            if (auto visited = each(message); !visited) {
                return visited;
            }
        }
    }
}

}  // namespace halvane::engine::netlink
