#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace halvane::engine {

// The size of the header the TUN device puts before every packet once offloads are on.
inline constexpr std::size_t kOffloadHeaderSize = 10;

// What one read from a TUN device with offloads delivers, as the packets it stands for. With its
// offloads on, the system hands the device TCP packets of up to 64 KiB for it to segment, and
// packets whose transport checksum it left to the device; here each such packet becomes the
// packets that would have left a real network card: at most the system's segment size of payload
// each, with their own lengths, sequence numbers, IPv4 identifications and checksums, so no packet
// is larger than the device's MTU.
class TunSegments {
public:
    // Takes a read (the offload header and the packet, kept in place). What cannot be made into
    // packets (a segmentation of a kind the device never asked for, or headers that do not fit the
    // read) gives no packet.
    void load(std::span<std::uint8_t> read);

    [[nodiscard]] bool empty() const { return next_ >= count_; }

    // Writes the next packet into `into`, cut to its size, and gives the number of bytes written.
    std::size_t take(std::span<std::uint8_t> into);

private:
    std::span<std::uint8_t> packet_;
    // The headers repeated before each segment's payload, and the largest payload per segment.
    std::size_t headers_ = 0;
    std::size_t tcp_start_ = 0;
    std::size_t segment_payload_ = 0;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    bool is_ipv6_ = false;
    // Where a segment is built when the caller's area is too small for it.
    std::vector<std::uint8_t> scratch_;
};

}  // namespace halvane::engine
