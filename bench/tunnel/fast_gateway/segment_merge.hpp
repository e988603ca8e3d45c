#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fast_gateway {

// The virtio-net header before every packet on a device opened with IFF_VNET_HDR (native byte
// order). The system's own header does not compile as C++.
struct DeviceHeader {
    std::uint8_t flags = 0;
    std::uint8_t gso_type = 0;
    std::uint16_t header_length = 0;
    std::uint16_t segment_size = 0;
    std::uint16_t checksum_start = 0;
    std::uint16_t checksum_offset = 0;
};
static_assert(sizeof(DeviceHeader) == 10);

inline constexpr std::uint8_t kNeedsChecksum = 1;
inline constexpr std::uint8_t kSegmentsTcpV4 = 1;

// Writes packets to the TUN device (opened with IFF_VNET_HDR), joining runs of consecutive TCP
// segments of one stream into one large packet that the system takes apart again, as a network
// card's receive offload does. The stack beneath the gateway then handles, and acknowledges, one
// packet per run rather than one per segment.
class SegmentMerge {
public:
    explicit SegmentMerge(int tun_fd);

    // Holds the packet back when it may be joined; writes what was held when it cannot.
    void add(const std::uint8_t* packet, std::size_t length);
    // Writes what is held.
    void flush();

private:
    [[nodiscard]] bool extends_run(const std::uint8_t* packet, std::size_t length) const;
    void start_run(const std::uint8_t* packet, std::size_t length);

    int fd_;
    // The device header, then the first segment's headers and the payloads of the run.
    std::vector<std::uint8_t> held_;
    std::size_t segments_ = 0;
    std::size_t headers_ = 0;
    std::size_t segment_size_ = 0;
    std::uint32_t next_sequence_ = 0;
    // A segment shorter than the first, or one with PSH, ends the run.
    bool closed_ = false;
};

}  // namespace fast_gateway
