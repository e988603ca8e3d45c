#include "piece_repetition.hpp"

#include <algorithm>
#include <cstring>

namespace halvane::ui::fuzzing {

namespace {

constexpr unsigned kLongestPieceOrder = 6;  // pieces of up to 64 bytes
constexpr unsigned kMostCopiesOrder = 12;   // up to 4095 more copies

// A whole number below 2^order, with small ones as likely as large ones in each power of two.
std::size_t below(std::minstd_rand& random, unsigned mostOrder) {
    const unsigned order = unsigned(random() % (mostOrder + 1));
    return std::size_t(random()) % (std::size_t(1) << order);
}

}  // namespace

std::size_t repeatPiece(std::uint8_t* data, std::size_t size, std::size_t maxSize, std::minstd_rand& random) {
    if (size == 0 || size >= maxSize) {
        return size;
    }
    const std::size_t start = std::size_t(random()) % size;
    const std::size_t length = std::min(size - start, 1 + below(random, kLongestPieceOrder));
    const std::size_t copies = std::min((maxSize - size) / length, 1 + below(random, kMostCopiesOrder));
    if (copies == 0) {
        return size;
    }
    const std::size_t pieceEnd = start + length;
    std::memmove(data + pieceEnd + copies * length, data + pieceEnd, size - pieceEnd);
    for (std::size_t copy = 1; copy <= copies; ++copy) {
        std::memcpy(data + start + copy * length, data + start, length);
    }
    return size + copies * length;
}

}  // namespace halvane::ui::fuzzing
