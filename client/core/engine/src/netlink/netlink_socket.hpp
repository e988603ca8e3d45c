#pragma once

#include "netlink/netlink_message.hpp"

#include <cstdint>
#include <expected>
#include <functional>

namespace halvane::engine::netlink {

// A blocking rtnetlink socket in the network namespace of the thread that opened it. The kernel
// answers routing requests at once, so callers on the engine thread wait for it synchronously.
class Socket {
public:
    // Gives errno when no socket can be made.
    static std::expected<Socket, int> open();

    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    // Sends a request that changes something and waits for the kernel's acknowledgement; a refusal
    // gives the kernel's errno.
    std::expected<void, int> change(Request& request);

    // Sends a dump request; gives the sequence number that receive_dump() then waits for.
    std::expected<std::uint32_t, int> send_dump(Request& request);

    // Hands every message of the dump to `each` until the kernel's end mark. The first error, the
    // kernel's or one that `each` returns, ends it.
    using DumpVisitor = std::function<std::expected<void, int>(const Message&)>;
    std::expected<void, int> receive_dump(std::uint32_t sequence, const DumpVisitor& each);

private:
    explicit Socket(int fd) : fd_(fd) {}

    std::expected<std::uint32_t, int> send(Request& request, std::uint16_t extra_flags);
    // Receives answers to `sequence` until an acknowledgement or an end mark.
    std::expected<void, int> receive(std::uint32_t sequence, const DumpVisitor& each);

    int fd_ = -1;
    std::uint32_t next_sequence_ = 1;
};

}  // namespace halvane::engine::netlink
