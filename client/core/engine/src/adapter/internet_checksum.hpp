#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace halvane::engine {

// The Internet checksum of IP, TCP and UDP: the ones' complement sum of the bytes as 16-bit words in
// network order, an odd last byte counting as the high half of a word.

// The sum of `bytes` added to `sum`, not yet folded, so that sums over several parts (a
// pseudo-header and a segment) add up.
std::uint64_t add_to_sum(std::uint64_t sum, std::span<const std::uint8_t> bytes);

// `sum` folded into 16 bits; a header or segment whose checksum field is right folds to 0xffff.
std::uint16_t folded(std::uint64_t sum);

// The value of a checksum field over what `sum` summed.
inline std::uint16_t finish_sum(std::uint64_t sum)
{
    return static_cast<std::uint16_t>(~folded(sum));
}

}  // namespace halvane::engine
