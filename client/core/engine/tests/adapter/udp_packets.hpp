#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// IPv4 UDP datagrams for the adapter's tests: sent through the kernel, or built and parsed by hand
// for the adapter's side.
namespace halvane::engine::test {

class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_in endpoint(const char* address, std::uint16_t port);

// Sends one datagram from a socket of its own; a failure fails the test.
void send_udp(const char* address, std::uint16_t port, std::string_view payload);

// An IPv4 datagram with a correct header checksum; UDP allows a zero checksum.
std::vector<unsigned char> udp_packet(const char* source, std::uint16_t source_port, const char* destination,
                                      std::uint16_t destination_port, std::string_view payload);

// The UDP payload when `packet` is an IPv4 datagram to `destination`.
std::optional<std::string> udp_payload_to(std::span<const unsigned char> packet, const char* destination);

}  // namespace halvane::engine::test
