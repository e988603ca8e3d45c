#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace halvane::engine {

// A growable byte buffer filled at its back and consumed from its front: the pump's adapter buffer
// and gateway buffer. Consuming only moves the front, so a span into the held bytes stays valid
// until the next append() or free_space(); the held bytes move to the start of the storage only
// when the free space behind them runs short, and the storage grows only when it is full.
class ByteQueue {
public:
    explicit ByteQueue(std::size_t reserved);

    [[nodiscard]] std::span<const std::uint8_t> data() const { return {storage_.get() + head_, tail_ - head_}; }
    [[nodiscard]] std::size_t size() const { return tail_ - head_; }
    [[nodiscard]] bool empty() const { return head_ == tail_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }

    // Drops `count` bytes (at most size()) from the front.
    void consume(std::size_t count);

    // Copies `bytes` to the back.
    void append(std::span<const std::uint8_t> bytes);

    // The free space at the back, for a read that is committed afterwards. Moves the held bytes to
    // the start first when fewer than `preferred` bytes are free behind them, and grows the storage
    // when not a single byte is free, so the span is never empty.
    std::span<std::uint8_t> free_space(std::size_t preferred);

    // Takes `count` bytes (at most the free space given) that a read wrote into the free space.
    void commit(std::size_t count) { tail_ += count; }

private:
    void move_to_front();
    void grow(std::size_t needed);

    std::unique_ptr<std::uint8_t[]> storage_;
    std::size_t capacity_;
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
};

}  // namespace halvane::engine
