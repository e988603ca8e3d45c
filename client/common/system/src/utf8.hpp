#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::system {

// Decodes the code point that starts at `position` and moves `position` past it. A byte that does
// not start a well-formed UTF-8 sequence (over-long forms, surrogates and values past U+10FFFF
// included) gives nothing, and `position` moves past that one byte.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& position);

bool valid_utf8(std::string_view text);

// Decodes `bytes` as UTF-8; each maximal invalid subsequence becomes one U+FFFD, so the result is
// always valid UTF-8 and ASCII bytes (CR, LF, ":") keep their positions relative to each other.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace halvane::system
