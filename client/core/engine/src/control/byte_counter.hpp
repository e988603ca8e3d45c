#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace halvane::engine {

// One of the two traffic counters. Each is shared on its own by the engine record and every run,
// counts over the life of the process and wraps at 2^64; no lock guards it.
using ByteCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

inline ByteCounter make_byte_counter() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

}  // namespace halvane::engine
