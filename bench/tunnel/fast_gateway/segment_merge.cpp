#include "segment_merge.hpp"

#include "packet_bytes.hpp"

#include <unistd.h>

#include <cstring>

namespace fast_gateway {

namespace {

using namespace packet_bytes;

constexpr std::size_t kDeviceHeader = sizeof(DeviceHeader);
constexpr std::size_t kIpHeader = 20;
constexpr std::size_t kLargestPacket = 65535;
constexpr std::uint8_t kAck = 0x10;
constexpr std::uint8_t kPsh = 0x08;

// The TCP header length of an IPv4 TCP segment, without IP options or fragments, that carries
// data and no flag but ACK and PSH; 0 for any other packet.
std::size_t tcp_header_of(const std::uint8_t* packet, std::size_t length)
{
    if (length < kIpHeader + 20 || packet[0] != 0x45 || packet[9] != 6 || (get16(packet + 6) & 0x3fff) != 0 ||
        get16(packet + 2) != length) {
        return 0;
    }
    const auto* tcp = packet + kIpHeader;
    const std::size_t size = static_cast<std::size_t>(tcp[12] >> 4) * 4;
    if (size < 20 || kIpHeader + size >= length || (tcp[13] & ~kPsh) != kAck) {
        return 0;
    }
    return size;
}

}  // namespace

SegmentMerge::SegmentMerge(int tun_fd) : fd_(tun_fd) { held_.reserve(kDeviceHeader + kLargestPacket); }

void SegmentMerge::add(const std::uint8_t* packet, std::size_t length)
{
    if (segments_ > 0 && extends_run(packet, length)) {
        const std::size_t payload = length - headers_;
        held_.insert(held_.end(), packet + headers_, packet + length);
        ++segments_;
        next_sequence_ += static_cast<std::uint32_t>(payload);
        const bool pushed = (packet[kIpHeader + 13] & kPsh) != 0;
        if (pushed) {
            held_[kDeviceHeader + kIpHeader + 13] |= kPsh;
        }
        closed_ = pushed || payload < segment_size_;
        return;
    }
    flush();
    start_run(packet, length);
}

bool SegmentMerge::extends_run(const std::uint8_t* packet, std::size_t length) const
{
    const auto* first = held_.data() + kDeviceHeader;
    if (closed_ || tcp_header_of(packet, length) + kIpHeader != headers_ || length - headers_ > segment_size_ ||
        held_.size() - kDeviceHeader + length - headers_ > kLargestPacket) {
        return false;
    }
    // The same stream, type of service and hop limit, the next sequence number, the same
    // acknowledgement, window and options: only then is the run what the sender's segments were.
    const auto* tcp = packet + kIpHeader;
    const auto* first_tcp = first + kIpHeader;
    return std::memcmp(packet, first, 2) == 0 && std::memcmp(packet + 8, first + 8, 2) == 0 &&
           std::memcmp(packet + 12, first + 12, 8) == 0 && std::memcmp(tcp, first_tcp, 4) == 0 &&
           get32(tcp + 4) == next_sequence_ && std::memcmp(tcp + 8, first_tcp + 8, 4) == 0 &&
           std::memcmp(tcp + 14, first_tcp + 14, 2) == 0 &&
           std::memcmp(tcp + 20, first_tcp + 20, headers_ - kIpHeader - 20) == 0;
}

void SegmentMerge::start_run(const std::uint8_t* packet, std::size_t length)
{
    held_.assign(kDeviceHeader, 0);
    held_.insert(held_.end(), packet, packet + length);
    segments_ = 1;
    const std::size_t tcp = tcp_header_of(packet, length);
    if (tcp == 0) {
        closed_ = true;  // written alone, as it came
        return;
    }
    headers_ = kIpHeader + tcp;
    segment_size_ = length - headers_;
    next_sequence_ = get32(packet + kIpHeader + 4) + static_cast<std::uint32_t>(segment_size_);
    closed_ = (packet[kIpHeader + 13] & kPsh) != 0;
}

void SegmentMerge::flush()
{
    if (segments_ == 0) {
        return;
    }
    if (segments_ > 1) {
        auto* ip = held_.data() + kDeviceHeader;
        const std::size_t total = held_.size() - kDeviceHeader;
        put16(ip + 2, static_cast<std::uint32_t>(total));
        fill_ip_checksum(ip, kIpHeader);
        // The system computes each segment's checksum from the pseudo-header's sum left here.
        put16(ip + kIpHeader + 16, folded(pseudo_header_sum(ip, total - kIpHeader)));

        DeviceHeader header;
        header.flags = kNeedsChecksum;
        header.gso_type = kSegmentsTcpV4;
        header.header_length = static_cast<std::uint16_t>(headers_);
        header.segment_size = static_cast<std::uint16_t>(segment_size_);
        header.checksum_start = kIpHeader;
        header.checksum_offset = 16;
        std::memcpy(held_.data(), &header, sizeof(header));
    }
    // A full device queue drops the packet, as a router would.
    (void)::write(fd_, held_.data(), held_.size());
    segments_ = 0;
    held_.clear();
}

}  // namespace fast_gateway
