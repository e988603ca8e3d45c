#include "utf8.hpp"

#include <algorithm>

namespace halvane::system {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of a well-formed sequence led by `lead`, and the range its second byte must lie in
// (which rules out over-long forms, surrogates and values above U+10FFFF); 0 when no sequence
// starts with `lead`.
struct SequenceShape {
    std::size_t length;
    unsigned char second_low;
    unsigned char second_high;
};

SequenceShape shape_of(unsigned char lead)
{
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many bytes from `at` form a prefix of a well-formed sequence, at most the whole sequence,
// and how long that sequence would be (0 when no sequence starts at `at`).
std::pair<std::size_t, std::size_t> valid_prefix(std::string_view bytes, std::size_t at)
{
    const auto shape = shape_of(static_cast<unsigned char>(bytes[at]));
    if (shape.length <= 1) {
        return {shape.length, shape.length};
    }
    std::size_t valid = 1;
    if (at + 1 < bytes.size()) {
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        if (second >= shape.second_low && second <= shape.second_high) {
            valid = 2;
            while (valid < shape.length && at + valid < bytes.size() &&
                   is_continuation(static_cast<unsigned char>(bytes[at + valid]))) {
                ++valid;
            }
        }
    }
    return {valid, shape.length};
}

}  // namespace

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& position)
{
    const auto at = position;
    const auto [valid, length] = valid_prefix(text, at);
    if (length == 0 || valid != length) {
        ++position;
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    position += length;
    return code;
}

bool valid_utf8(std::string_view text)
{
    for (std::size_t position = 0; position < text.size();) {
        if (!next_code_point(text, position)) {
            return false;
        }
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // One U+FFFD replaces the valid prefix of a broken-off sequence, and the next byte starts
        // afresh.
        const auto [valid, length] = valid_prefix(bytes, at);
        if (length != 0 && valid == length) {
            out.append(bytes.substr(at, valid));
            at += valid;
        } else {
            out.append(replacement_character);
            at += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

}  // namespace halvane::system
