#include "adapter/internet_checksum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace halvane::engine {
namespace {

// The sum written out word by word, as the checksum is defined.
std::uint64_t plain_sum(std::span<const std::uint8_t> bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        sum += at % 2 == 0 ? static_cast<std::uint64_t>(bytes[at]) << 8 : bytes[at];
    }
    return sum;
}

// Every length around the word sizes, from every alignment, with bytes that carry often.
TEST(InternetChecksum, AgreesWithTheWordByWordSum)
{
    std::vector<std::uint8_t> bytes(80);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(0xf7 - i * 13);
    }
    for (std::size_t start = 0; start < 4; ++start) {
        for (std::size_t size = 0; start + size <= bytes.size(); ++size) {
            const auto part = std::span(bytes).subspan(start, size);
            EXPECT_EQ(folded(add_to_sum(0x1234, part)), folded(0x1234 + plain_sum(part)))
                << "start " << start << ", size " << size;
        }
    }
}

TEST(InternetChecksum, FieldMakesTheWholeFoldToAllOnes)
{
    // An IPv4 header with its checksum field zero.
    std::vector<std::uint8_t> header{0x45, 0, 0, 0x73, 0, 0, 0x40, 0, 0x40, 0x11, 0, 0,
                                     0xc0, 0xa8, 0, 1, 0xc0, 0xa8, 0, 0xc7};
    const auto field = finish_sum(add_to_sum(0, header));
    EXPECT_EQ(field, 0xb861);
    header[10] = static_cast<std::uint8_t>(field >> 8);
    header[11] = static_cast<std::uint8_t>(field);
    EXPECT_EQ(folded(add_to_sum(0, header)), 0xffff);
}

}  // namespace
}  // namespace halvane::engine
