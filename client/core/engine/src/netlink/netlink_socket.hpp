#pragma once

#include "netlink/netlink_message.hpp"

#include <unique_fd.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <utility>

namespace halvane::engine::netlink {

// A blocking rtnetlink socket in the network namespace of the thread that opened it. The kernel
// answers routing requests at once, so callers on the engine thread wait for it synchronously.
class Socket {
public:
    // Gives errno when no socket can be made.
    static std::expected<Socket, int> open();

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
    explicit Socket(system::UniqueFd fd) : fd_(std::move(fd)) {}

    std::expected<std::uint32_t, int> send(Request& request, std::uint16_t extra_flags);
    // Receives answers to `sequence` until an acknowledgement or an end mark.
    std::expected<void, int> receive(std::uint32_t sequence, const DumpVisitor& each);

    system::UniqueFd fd_;
    std::uint32_t next_sequence_ = 1;
};

}  // namespace halvane::engine::netlink
