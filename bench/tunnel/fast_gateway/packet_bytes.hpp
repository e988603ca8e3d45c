#pragma once

#include <cstddef>
#include <cstdint>

// Network-order fields and Internet checksums of the packets the gateway joins and cuts.
namespace fast_gateway::packet_bytes {

inline std::uint32_t get16(const std::uint8_t* at) { return static_cast<std::uint32_t>(at[0]) << 8 | at[1]; }
inline std::uint32_t get32(const std::uint8_t* at) { return get16(at) << 16 | get16(at + 2); }
inline void put16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}
inline void put32(std::uint8_t* at, std::uint32_t value)
{
    put16(at, value >> 16);
    put16(at + 2, value & 0xffff);
}

// The sum of the 16-bit words, not yet folded; an odd last byte counts as its high half.
inline std::uint64_t word_sum(const std::uint8_t* at, std::size_t size)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        sum += get16(at + i);
    }
    if (size % 2 != 0) {
        sum += static_cast<std::uint64_t>(at[size - 1]) << 8;
    }
    return sum;
}

// The ones' complement sum folded into 16 bits.
inline std::uint16_t folded(std::uint64_t sum)
{
    while (sum >> 16) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(sum);
}

inline std::uint16_t checksum_of(std::uint64_t sum) { return static_cast<std::uint16_t>(~folded(sum)); }

// The IPv4 header checksum, over the header with its field zero.
inline void fill_ip_checksum(std::uint8_t* packet, std::size_t ip_header)
{
    put16(packet + 10, 0);
    put16(packet + 10, checksum_of(word_sum(packet, ip_header)));
}

// The sum of the TCP pseudo-header of an IPv4 packet (addresses, protocol, TCP length).
inline std::uint64_t pseudo_header_sum(const std::uint8_t* packet, std::size_t tcp_length)
{
    return word_sum(packet + 12, 8) + 6 + tcp_length;
}

}  // namespace fast_gateway::packet_bytes
