#include "held_send_side.hpp"

// The kernel's own tcp_info, which has the peer's window; this file includes no other TCP header,
// as the C library's narrower struct of the same name would clash with it.
#include <linux/sock_diag.h>
#include <linux/tcp.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace halvane::engine::test {

namespace {

// Sends filler until the socket refuses it. Each send ends its last segment (MSG_EOR), so that a
// later write cannot add its bytes to that segment: it needs a segment of its own, which the socket
// starts only while its queue is below its send buffer. Without this, a few bytes could still join
// the last segment whenever the socket's memory reserve has grown, as it does when data arrives.
std::expected<void, std::string> send_until_refused(int socket)
{
    static const std::string filler(4096, 'f');
    while (::send(socket, filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL | MSG_EOR) > 0) {
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return std::unexpected(std::string("send failed: ") + std::strerror(errno));
    }
    return {};
}

struct SendSide {
    tcp_info info{};
    std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
};

std::expected<SendSide, std::string> state_of(int socket)
{
    SendSide state;
    socklen_t size = sizeof state.info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &state.info, &size) != 0) {
        return std::unexpected(std::string("TCP_INFO failed: ") + std::strerror(errno));
    }
    // Read second: once the first shows that nothing can move, the queue no longer changes either.
    size = sizeof state.memory;
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, state.memory.data(), &size) != 0) {
        return std::unexpected(std::string("SO_MEMINFO failed: ") + std::strerror(errno));
    }
    return state;
}

// Nothing can move while the peer reads nothing: its window is closed, so the socket sends nothing
// new; every byte sent has been acknowledged, so no acknowledgement is still to come that would free
// room; and the queue has used up the send buffer, so no segment is started. The peer opens its
// window again only when it reads.
bool nothing_can_move(const SendSide& state)
{
    return state.info.tcpi_snd_wnd == 0 && state.info.tcpi_unacked == 0 &&
           state.memory[SK_MEMINFO_WMEM_QUEUED] >= state.memory[SK_MEMINFO_SNDBUF];
}

std::string describe(const SendSide& state)
{
    return "window " + std::to_string(state.info.tcpi_snd_wnd) + ", segments unacknowledged " +
           std::to_string(state.info.tcpi_unacked) + ", bytes not sent " +
           std::to_string(state.info.tcpi_notsent_bytes) + ", queued " +
           std::to_string(state.memory[SK_MEMINFO_WMEM_QUEUED]) + " of a send buffer of " +
           std::to_string(state.memory[SK_MEMINFO_SNDBUF]);
}

}  // namespace

std::expected<void, std::string> fill_until_held(int socket, std::chrono::milliseconds bound)
{
    const auto give_up = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (auto sent = send_until_refused(socket); !sent) {
            return sent;
        }
        const auto state = state_of(socket);
        if (!state) {
            return std::unexpected(state.error());
        }
        if (nothing_can_move(*state)) {
            return {};
        }
        if (std::chrono::steady_clock::now() > give_up) {
            return std::unexpected("the peer's window did not close: " + describe(*state));
        }
        // Bytes are on their way, or the window is still open: wait for room, or look again soon, as
        // acknowledgements that make too little room to wake a poll still change the state.
        pollfd writable{.fd = socket, .events = POLLOUT, .revents = 0};
        ::poll(&writable, 1, 10);
    }
}

}  // namespace halvane::engine::test
