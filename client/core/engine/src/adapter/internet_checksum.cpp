#include "adapter/internet_checksum.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace halvane::engine {

std::uint64_t add_to_sum(std::uint64_t sum, std::span<const std::uint8_t> bytes)
{
    // Every byte of every packet the tunnel delivers passes through here, so the words are summed
    // as the machine loads them, four bytes at a time. A ones' complement sum of byte-swapped words
    // is the byte-swapped sum, and a 32-bit word counts as its two halves once folded, so the
    // result needs only one swap at the end.
    std::uint64_t native = 0;
    std::size_t at = 0;
    for (; at + 4 <= bytes.size(); at += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        native += word;
    }
    std::array<std::uint8_t, 2> tail{};
    if (at + 2 <= bytes.size()) {
        std::memcpy(tail.data(), bytes.data() + at, 2);
        native += std::bit_cast<std::uint16_t>(tail);
        at += 2;
    }
    if (at < bytes.size()) {
        tail = {bytes[at], 0};
        native += std::bit_cast<std::uint16_t>(tail);
    }
    auto in_network_order = folded(native);
    if constexpr (std::endian::native == std::endian::little) {
        in_network_order = std::byteswap(in_network_order);
    }
    return sum + in_network_order;
}

std::uint16_t folded(std::uint64_t sum)
{
    while (sum >> 16) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(sum);
}

}  // namespace halvane::engine
