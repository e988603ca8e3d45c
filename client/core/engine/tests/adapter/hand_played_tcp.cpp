/*
 * Plays the far end of a TCP connection through an adapter. It builds IPv4 TCP segments with
 * correct checksums, writes them into the adapter for the system's TCP to receive, and reads the
 * system's packets back to learn its sequence number. open performs the handshake and must come
 * first: data stamps every segment with the acknowledgement that open learned, and receive reads
 * from the socket open accepted.
 */
#include "hand_played_tcp.hpp"

#include <boost/asio/co_spawn.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <span>

namespace halvane::engine::test {

namespace {

// The SYN bit of the TCP flags byte; kAck and kPsh in the header are the other bits used.
constexpr std::uint8_t kSyn = 0x02;
// Where the far end's data starts in its sequence space.
constexpr std::uint32_t kFirstDataSequence = 1001;

// A TCP segment over IPv4 from `from` to `to` without options, with correct checksums.
std::vector<unsigned char> tcp_segment(const sockaddr_in& from, const sockaddr_in& to, std::uint32_t sequence,
                                       std::uint32_t acknowledgement, std::uint8_t flags, const std::string& payload)
{
    // 20 bytes of IPv4 header and 20 of TCP header, neither with options, then the payload.
    std::vector<unsigned char> packet(40 + payload.size(), 0);
    const auto put16 = [&packet](std::size_t at, std::uint32_t value) {
        packet[at] = static_cast<unsigned char>(value >> 8);
        packet[at + 1] = static_cast<unsigned char>(value);
    };
    // A ones'-complement sum of big-endian 16-bit words starting at from_byte, folding the carry
    // back in after each byte; an odd last byte counts as a high byte, as if padded with zero.
    const auto sum = [&packet](std::size_t from_byte, std::size_t to_byte, std::uint32_t start) {
        for (std::size_t at = from_byte; at < to_byte; ++at) {
            start += (at - from_byte) % 2 == 0 ? packet[at] << 8 : packet[at];
            start = (start & 0xffff) + (start >> 16);
        }
        return start;
    };
    // Version 4 with a five-word header; TTL 64 and protocol 6, which is TCP, follow.
    packet[0] = 0x45;
    put16(2, static_cast<std::uint32_t>(packet.size()));
    packet[8] = 64;
    packet[9] = 6;
    std::memcpy(packet.data() + 12, &from.sin_addr, 4);
    std::memcpy(packet.data() + 16, &to.sin_addr, 4);
    // The header is summed while its own checksum field is still zero, and the complement is
    // stored.
    put16(10, 0xffff - sum(0, 20, 0));
    std::memcpy(packet.data() + 20, &from.sin_port, 2);
    std::memcpy(packet.data() + 22, &to.sin_port, 2);
    put16(24, sequence >> 16);
    put16(26, sequence);
    put16(28, acknowledgement >> 16);
    put16(30, acknowledgement);
    // A data offset of five 32-bit words, so the TCP header carries no options.
    packet[32] = 5 << 4;
    packet[33] = flags;
    put16(34, 65535);
    std::memcpy(packet.data() + 40, payload.data(), payload.size());
    // The TCP checksum covers the pseudo-header (addresses at bytes 12 to 20, protocol 6 and the
    // TCP length), then the TCP header and payload, with the field still zero. For a 5-byte
    // payload the TCP length is 45 - 20 = 25.
    put16(36, 0xffff - sum(20, packet.size(), sum(12, 20, 6 + static_cast<std::uint32_t>(packet.size() - 20))));
    return packet;
}

// The sequence number of the system's answer to the far end's SYN, or nothing when `packet` is not it.
std::optional<std::uint32_t> syn_ack_sequence(std::span<const unsigned char> packet)
{
    constexpr std::uint8_t kSynAck = kSyn | HandPlayedTcp::kAck;
    // Reading the flags at byte 33 assumes an option-free IPv4 header. The flags must be exactly
    // SYN and ACK, so any other segment is passed over.
    if (packet.size() < 40 || packet[9] != 6 || packet[33] != kSynAck) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(packet[24] << 24 | packet[25] << 16 | packet[26] << 8 | packet[27]);
}

asio::awaitable<IoResult<std::size_t>> read_into(Adapter& adapter, std::span<unsigned char> area)
{
    co_return co_await adapter.read_packet(asio::buffer(area.data(), area.size()));
}

}  // namespace

HandPlayedTcp::HandPlayedTcp(sockaddr_in local, sockaddr_in remote) : local_(local), remote_(remote) {}

HandPlayedTcp::~HandPlayedTcp()
{
    for (const int fd : {accepted_, listener_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void HandPlayedTcp::open(boost::asio::io_context& io, Adapter& adapter)
{
    using namespace std::chrono_literals;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&local_), sizeof(local_)), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(listener_, 1), 0) << std::strerror(errno);

    // The SYN carries sequence 1000, one below the first data byte, because the SYN itself takes
    // one number.
    ASSERT_TRUE(adapter.write_packet(asio::buffer(tcp_segment(remote_, local_, kFirstDataSequence - 1, 0, kSyn, ""))));
    // The system may send the adapter packets of its own before its answer.
    std::optional<std::uint32_t> server_sequence;
    std::array<unsigned char, 1600> area{};
    // Up to 20 packets are read, each within 5 seconds. restart is needed because the previous
    // run_for left the context stopped.
    for (int packets = 0; packets < 20 && !server_sequence; ++packets) {
        std::optional<IoResult<std::size_t>> read;
        asio::co_spawn(io, read_into(adapter, area), [&read](std::exception_ptr, IoResult<std::size_t> result) {
            read = result;
        });
        io.restart();
        io.run_for(5s);
        ASSERT_TRUE(read && *read && **read > 0) << "no answer to the handshake";
        server_sequence = syn_ack_sequence(std::span(area).first(**read));
    }
    ASSERT_TRUE(server_sequence);
    // The system's SYN also takes one number, so the acknowledgement is its sequence plus one.
    acknowledgement_ = *server_sequence + 1;
    // The handshake's last ACK, at offset 0 and so at sequence 1001.
    ASSERT_TRUE(adapter.write_packet(asio::buffer(data(0, kAck, ""))));
    accepted_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted_, 0) << std::strerror(errno);
    // A five-second receive timeout makes a read that never gets its bytes fail in receive instead
    // of blocking.
    const timeval limit{.tv_sec = 5, .tv_usec = 0};
    ::setsockopt(accepted_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

std::vector<unsigned char> HandPlayedTcp::data(std::size_t offset, std::uint8_t flags, const std::string& payload) const
{
    // Offset 0 is sequence 1001 and offset 5 is 1006; every segment acknowledges only the system's
    // SYN.
    return tcp_segment(remote_, local_, kFirstDataSequence + static_cast<std::uint32_t>(offset), acknowledgement_,
                       flags, payload);
}

std::string HandPlayedTcp::receive(std::size_t size)
{
    std::string received;
    std::array<char, 512> chunk{};
    while (received.size() < size) {
        // Asks for no more than is still missing, in chunks of at most 512 bytes, so no bytes past
        // size are taken from the socket.
        const auto n = ::recv(accepted_, chunk.data(), std::min(chunk.size(), size - received.size()), 0);
        // 0 means the connection closed; a negative result is an error or the receive timeout.
        // What came so far is returned.
        if (n <= 0) {
            ADD_FAILURE() << "received " << received.size() << " of " << size << " bytes: "
                          << (n == 0 ? "closed" : std::strerror(errno));
            break;
        }
        received.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return received;
}

}  // namespace halvane::engine::test
