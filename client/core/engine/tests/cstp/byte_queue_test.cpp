#include "cstp/byte_queue.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace halvane::engine {
namespace {

std::span<const std::uint8_t> as_bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string as_text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Appends, reads into the free space and consumption in random order, with the buffer moving its
// bytes to the front and growing on the way: it always holds exactly the bytes not yet consumed.
TEST(ByteQueue, HoldsExactlyTheBytesNotYetConsumed)
{
    std::mt19937 random(7);
    auto below = [&](std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random); };
    ByteQueue queue(256);
    std::string expected;
    char next = 0;
    for (int step = 0; step < 3000; ++step) {
        switch (below(3)) {
        case 0: {
            std::string bytes(below(300), '\0');
            for (auto& byte : bytes) {
                byte = next++;
            }
            queue.append(as_bytes(bytes));
            expected += bytes;
            break;
        }
        case 1: {
            const auto space = queue.free_space(below(200));
            ASSERT_FALSE(space.empty());
            const auto count = 1 + below(space.size());
            for (std::size_t i = 0; i < count; ++i) {
                space[i] = static_cast<std::uint8_t>(next);
                expected += next++;
            }
            queue.commit(count);
            break;
        }
        default: {
            const auto count = below(queue.size() + 1);
            queue.consume(count);
            expected.erase(0, count);
        }
        }
        ASSERT_EQ(as_text(queue.data()), expected);
    }
}

TEST(ByteQueue, GrowsOnlyWhenFull)
{
    ByteQueue queue(100);
    queue.append(as_bytes(std::string(60, 'a')));
    queue.consume(50);
    // 40 bytes free behind the held ones and 50 in front: moving to the front is enough.
    EXPECT_EQ(queue.free_space(80).size(), 90u);
    EXPECT_EQ(queue.capacity(), 100u);
    queue.commit(90);
    EXPECT_GE(queue.free_space(16).size(), 64u);
    EXPECT_EQ(as_text(queue.data()).substr(0, 10), std::string(10, 'a'));
}

}  // namespace
}  // namespace halvane::engine
