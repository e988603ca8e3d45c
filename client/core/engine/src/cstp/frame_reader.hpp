#pragma once

#include "cstp/byte_queue.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace halvane::engine {

// A frame taken from the front of the gateway buffer.
struct GatewayFrame {
    std::uint8_t type;
    // The payload, for the types that consume it (all but DPD_RESP, CSTP_KEEPALIVE and
    // CSTP_TERMINATE, whose payload is left in the buffer); it points into the buffer and stays
    // valid until the buffer is next appended to or read into.
    std::span<const std::uint8_t> payload;
};

// Takes the next whole frame from the front of `buffer`. Bytes that do not begin a valid header are
// dropped one at a time while at least a header's worth is buffered; nothing is taken (and a valid
// header stays buffered) until the whole frame has arrived.
std::optional<GatewayFrame> take_frame(ByteQueue& buffer);

}  // namespace halvane::engine
