#include "cstp/frame_reader.hpp"

#include "cstp/frame.hpp"

namespace halvane::engine {

namespace {

// A DPD-RESP or keep-alive frame is only acknowledged by its header; any payload it declares is
// looked at again as stream bytes (normally skipped as garbage). A terminate frame ends the pump, so
// its payload is never looked at.
bool consumes_payload(std::uint8_t type)
{
    return type != frame_type::DPD_RESP && type != frame_type::CSTP_KEEPALIVE && type != frame_type::CSTP_TERMINATE;
}

// The number of leading bytes to drop so that a valid header begins the buffer, or so that fewer
// bytes than a header remain.
std::size_t garbage_length(std::span<const std::uint8_t> bytes)
{
    std::size_t skipped = 0;
    while (bytes.size() - skipped >= kFrameHeaderSize && !is_frame_header(bytes.data() + skipped)) {
        ++skipped;
    }
    return skipped;
}

}  // namespace

std::optional<GatewayFrame> take_frame(ByteQueue& buffer)
{
    if (buffer.size() < kFrameHeaderSize) {
        return std::nullopt;
    }
    buffer.consume(garbage_length(buffer.data()));
    const auto bytes = buffer.data();
    if (bytes.size() < kFrameHeaderSize) {
        return std::nullopt;
    }
    const auto length = frame_payload_length(bytes.data());
    if (bytes.size() < kFrameHeaderSize + length) {
        return std::nullopt;
    }
    GatewayFrame frame{bytes[6], {}};
    buffer.consume(kFrameHeaderSize);
    if (consumes_payload(frame.type)) {
        frame.payload = bytes.subspan(kFrameHeaderSize, length);
        buffer.consume(length);
    }
    return frame;
}

}  // namespace halvane::engine
