/*
 * Checks and writes the fixed eight-byte CSTP frame header: magic, version, big-endian payload
 * length, type and a zero reserved byte.
 */
#include "cstp/frame.hpp"

#include <cassert>
#include <cstring>

namespace halvane::engine {

bool is_frame_header(const std::uint8_t* header)
{
    // Byte 6, the type, is not checked, so frames of unknown types pass and are skipped by the
    // reader.
    return header[0] == 0x53 && header[1] == 0x54 && header[2] == 0x46 && header[3] == 0x01 && header[7] == 0x00;
}

std::span<const std::uint8_t> encode_frame(std::uint8_t type, std::span<const std::uint8_t> payload,
                                           std::span<std::uint8_t> out)
{
    assert(payload.size() <= kMaxFramePayload && out.size() >= kFrameHeaderSize + payload.size());
    auto* header = out.data();
    header[0] = 0x53;
    header[1] = 0x54;
    header[2] = 0x46;
    header[3] = 0x01;
    // Example: a 1500-byte payload gives the bytes 0x05 and 0xDC.
    header[4] = static_cast<std::uint8_t>(payload.size() >> 8);
    header[5] = static_cast<std::uint8_t>(payload.size());
    header[6] = type;
    header[7] = 0x00;
    if (!payload.empty()) {
        std::memcpy(header + kFrameHeaderSize, payload.data(), payload.size());
    }
    return out.first(kFrameHeaderSize + payload.size());
}

}  // namespace halvane::engine
