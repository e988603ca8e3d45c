/*
 * Carries IPv4 UDP datagrams for the adapter tests in two ways: through the kernel with a
 * short-lived socket, or as raw bytes the test builds and parses itself. udp_packet writes a
 * minimal 20-byte header with its checksum and a zero UDP checksum. udp_payload_to accepts only
 * that shape of header and a chosen destination.
 */
#include "udp_packets.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace halvane::engine::test {

// SOCK_CLOEXEC keeps the descriptor out of programs started by exec; if socket fails, fd_ holds
// -1.
UdpSocket::UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

UdpSocket::~UdpSocket()
{
    ::close(fd_);
}

// The port is stored in network order; `endpoint` starts zero-filled, so any field left unset is
// zero.
sockaddr_in endpoint(const char* address, std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &endpoint.sin_addr);
    return endpoint;
}

void send_udp(const char* address, std::uint16_t port, std::string_view payload)
{
    // Each call opens its own unbound socket, so the kernel picks an ephemeral source port.
    // ASSERT_EQ ends only this function on failure and adds the errno text.
    UdpSocket socket;
    const auto to = endpoint(address, port);
    ASSERT_EQ(::sendto(socket.fd(), payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof(to)),
              static_cast<ssize_t>(payload.size()))
        << std::strerror(errno);
}

std::vector<unsigned char> udp_packet(const char* source, std::uint16_t source_port, const char* destination,
                                      std::uint16_t destination_port, std::string_view payload)
{
    // 28 is the 20-byte IPv4 header plus the 8-byte UDP header; a 5-byte payload gives total 33
    // and UDP length 13. Both are cast to 16 bits, so larger sizes wrap.
    std::vector<unsigned char> packet(28 + payload.size());
    const auto total = static_cast<std::uint16_t>(packet.size());
    const auto udp_length = static_cast<std::uint16_t>(8 + payload.size());
    packet[0] = 0x45;
    packet[2] = total >> 8;
    packet[3] = total & 0xFF;
    packet[6] = 0x40;  // don't fragment
    packet[8] = 64;
    packet[9] = IPPROTO_UDP;
    ::inet_pton(AF_INET, source, &packet[12]);
    ::inet_pton(AF_INET, destination, &packet[16]);
    // The buffer starts zeroed, so the checksum field counts as zero while the ten header words
    // are summed. Folding twice also takes in a carry that the first fold can leave.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) {
        sum += static_cast<std::uint32_t>(packet[i] << 8 | packet[i + 1]);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    packet[10] = static_cast<unsigned char>(~sum >> 8);
    packet[11] = static_cast<unsigned char>(~sum & 0xFF);
    packet[20] = source_port >> 8;
    packet[21] = source_port & 0xFF;
    packet[22] = destination_port >> 8;
    packet[23] = destination_port & 0xFF;
    packet[24] = udp_length >> 8;
    packet[25] = udp_length & 0xFF;
    std::memcpy(&packet[28], payload.data(), payload.size());
    return packet;
}

// Returns nullopt for anything that isn't a bare 20-byte IPv4 UDP header addressed to
// `destination`; the source is not checked.
std::optional<std::string> udp_payload_to(std::span<const unsigned char> packet, const char* destination)
{
    in_addr expected{};
    ::inet_pton(AF_INET, destination, &expected);
    // 0x45 means version 4 with a 20-byte header, so headers with options are refused. The payload
    // is everything after byte 28, whatever the UDP length field says.
    if (packet.size() < 28 || packet[0] != 0x45 || packet[9] != IPPROTO_UDP ||
        std::memcmp(&packet[16], &expected, 4) != 0) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(&packet[28]), packet.size() - 28);
}

}  // namespace halvane::engine::test
