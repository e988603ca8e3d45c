#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace halvane::engine {

// A CSTP frame on the gateway stream: "STF", version 1, the payload length (16-bit big-endian,
// header not counted), the type, a reserved zero byte, then the payload. Frames follow each other
// directly in both directions.
inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::size_t kMaxFramePayload = 0xffff;
inline constexpr std::size_t kMaxFrameSize = kFrameHeaderSize + kMaxFramePayload;
// The most plaintext one TLS record carries. The gateway takes each record as one whole frame, so
// every frame we send must fit one; a packet from the adapter (at most its MTU) always does.
inline constexpr std::size_t kMaxRecordFrameSize = 16384;

// Frame types with a meaning of their own; every other value is skipped with its payload.
namespace frame_type {
inline constexpr std::uint8_t CSTP_DATA = 0;
inline constexpr std::uint8_t DPD_REQ = 3;
inline constexpr std::uint8_t DPD_RESP = 4;
inline constexpr std::uint8_t CSTP_DISCONNECT = 5;
inline constexpr std::uint8_t CSTP_KEEPALIVE = 7;
inline constexpr std::uint8_t CSTP_COMPRESSED = 8;
inline constexpr std::uint8_t CSTP_TERMINATE = 9;
}  // namespace frame_type

// The answer to the gateway's keep-alive: type 7 with an empty payload.
inline constexpr std::array<std::uint8_t, kFrameHeaderSize> kKeepAliveFrame{
    0x53, 0x54, 0x46, 0x01, 0x00, 0x00, frame_type::CSTP_KEEPALIVE, 0x00};

// Whether `header` (at least kFrameHeaderSize bytes) starts a frame: magic, version and reserved byte.
[[nodiscard]] bool is_frame_header(const std::uint8_t* header);

// The payload length of a frame whose header starts at `header`.
[[nodiscard]] inline std::size_t frame_payload_length(const std::uint8_t* header)
{
    return static_cast<std::size_t>(header[4]) << 8 | header[5];
}

// Builds the frame of `type` around `payload` (at most kMaxFramePayload bytes) in `out`, which
// holds at least kFrameHeaderSize + payload.size() bytes, and gives the frame's bytes.
std::span<const std::uint8_t> encode_frame(std::uint8_t type, std::span<const std::uint8_t> payload,
                                           std::span<std::uint8_t> out);

}  // namespace halvane::engine
