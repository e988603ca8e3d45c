#pragma once

#include <utf8.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers for the gateway's answers: bytes from the wire become UTF-8 text first, and every
// later step (trimming, splitting, number parsing) works on that text.
namespace halvane::engine::text {

using system::decode_utf8_lossy;

// Trimming and splitting by Unicode White_Space. `utf8` must be valid UTF-8.
std::string_view trim_white_space(std::string_view utf8);
std::vector<std::string_view> split_white_space(std::string_view utf8);

std::string ascii_lower(std::string_view text);

// An unsigned number in `base` (10 or 16) with an optional leading "+"; nothing for an empty text,
// any other character, or a value that does not fit.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base, std::uint64_t max);

}  // namespace halvane::engine::text
