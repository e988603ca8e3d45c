/*
 * Keeps the queued bytes between head_ and tail_ of one heap block: the front only advances head_,
 * and writes go behind tail_. When space runs short, the held bytes are first compacted to the
 * start, and only then is a larger block allocated, at least double the size.
 */
#include "cstp/byte_queue.hpp"

#include <algorithm>
#include <cstring>

namespace halvane::engine {

namespace {

// The least a full buffer grows by, so that a read always has room.
constexpr std::size_t kMinimumGrowth = 64;

}  // namespace

ByteQueue::ByteQueue(std::size_t reserved)
    : storage_(std::make_unique_for_overwrite<std::uint8_t[]>(reserved)), capacity_(reserved)
{
}

void ByteQueue::consume(std::size_t count)
{
    head_ += count;
    // An emptied queue restarts at offset 0, so the whole block is free behind tail_ without any
    // copy.
    if (head_ == tail_) {
        head_ = 0;
        tail_ = 0;
    }
}

void ByteQueue::append(std::span<const std::uint8_t> bytes)
{
    if (capacity_ - tail_ < bytes.size()) {
        move_to_front();
        if (capacity_ - tail_ < bytes.size()) {
            // Example: capacity 100, head 50, tail 80, appending 80 bytes; after compaction only
            // 70 bytes are free, so grow(110) allocates max(110, 200) = 200.
            grow(tail_ + bytes.size());
        }
    }
    if (!bytes.empty()) {
        std::memcpy(storage_.get() + tail_, bytes.data(), bytes.size());
        tail_ += bytes.size();
    }
}

std::span<std::uint8_t> ByteQueue::free_space(std::size_t preferred)
{
    if (capacity_ - tail_ < preferred) {
        move_to_front();
    }
    if (capacity_ == tail_) {
        grow(capacity_ + kMinimumGrowth);
    }
    return {storage_.get() + tail_, capacity_ - tail_};
}

void ByteQueue::move_to_front()
{
    if (head_ == 0) {
        return;
    }
    std::memmove(storage_.get(), storage_.get() + head_, tail_ - head_);
    tail_ -= head_;
    head_ = 0;
}

void ByteQueue::grow(std::size_t needed)
{
    const auto capacity = std::max(needed, capacity_ * 2);
    auto storage = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::memcpy(storage.get(), storage_.get() + head_, tail_ - head_);
    tail_ -= head_;
    head_ = 0;
    storage_ = std::move(storage);
    capacity_ = capacity;
}

}  // namespace halvane::engine
