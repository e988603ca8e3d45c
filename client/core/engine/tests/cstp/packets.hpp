#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace halvane::engine::test {

// Byte strings for the pump's tests, written out independently of the code under test.

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

inline std::string u16(std::size_t value) { return bytes({static_cast<int>(value >> 8 & 0xff), static_cast<int>(value & 0xff)}); }

// An IPv4 packet of `total_length` bytes (at least 20): header fields that matter here, then a
// recognisable filler.
inline std::string ipv4_packet(std::size_t total_length, char fill = 'a')
{
    std::string packet = bytes({0x45, 0x00}) + u16(total_length) + std::string(16, '\x11');
    packet.resize(total_length, fill);
    return packet;
}

// An IPv6 packet: the 40-byte header (payload length in bytes 4 and 5) and `payload_length` bytes.
inline std::string ipv6_packet(std::size_t payload_length, char fill = 'b')
{
    return bytes({0x60, 0x00, 0x00, 0x00}) + u16(payload_length) + std::string(34, '\x22') +
           std::string(payload_length, fill);
}

// A frame as the gateway sends it: "STF", version 1, length, type, reserved byte, payload.
inline std::string frame(int type, const std::string& payload, int reserved = 0)
{
    return "STF" + bytes({0x01}) + u16(payload.size()) + bytes({type, reserved}) + payload;
}

// Whether `record` holds exactly one whole frame, as the gateway requires of every TLS record.
inline bool is_one_whole_frame(const std::string& record)
{
    return record.size() >= 8 && record.starts_with("STF\x01") && record[7] == 0 &&
           (static_cast<std::size_t>(static_cast<unsigned char>(record[4])) << 8 |
            static_cast<unsigned char>(record[5])) + 8 == record.size();
}

}  // namespace halvane::engine::test
