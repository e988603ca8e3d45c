/*
 * Supplies Unicode-aware trimming and splitting, plus ASCII helpers, for reading answer heads.
 * Code points are walked forward with the utf8 library's next_code_point and backwards by skipping
 * continuation bytes. A sequence that cannot be read counts as U+FFFD, which is not white space.
 */
#include "http/text.hpp"

#include <utf8.hpp>

#include <algorithm>

namespace halvane::engine::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point that starts at `at` in valid UTF-8, and the length of its sequence.
std::pair<char32_t, std::size_t> code_point_at(std::string_view utf8, std::size_t at)
{
    auto end = at;
    const auto code = system::next_code_point(utf8, end);
    return {code.value_or(0xFFFD), end - at};
}

bool is_white_space(char32_t c)
{
    // The Unicode White_Space set: tab through carriage return, space, NEL, no-break space, and
    // the wider punctuation and ideographic spaces.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Start of the code point whose sequence ends just before `end`.
std::size_t previous_code_point(std::string_view utf8, std::size_t end)
{
    // `end` must be above zero. The walk back stops at position 0 even on a continuation byte,
    // which valid UTF-8 never puts first.
    auto at = end - 1;
    while (at > 0 && is_continuation(static_cast<unsigned char>(utf8[at]))) {
        --at;
    }
    return at;
}

std::string_view trim_start_white_space(std::string_view utf8)
{
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto [c, length] = code_point_at(utf8, at);
        if (!is_white_space(c)) {
            break;
        }
        at += length;
    }
    return utf8.substr(at);
}

std::string_view trim_end_white_space(std::string_view utf8)
{
    auto end = utf8.size();
    while (end > 0) {
        const auto start = previous_code_point(utf8, end);
        if (!is_white_space(code_point_at(utf8, start).first)) {
            break;
        }
        end = start;
    }
    return utf8.substr(0, end);
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view trim_white_space(std::string_view utf8)
{
    return trim_end_white_space(trim_start_white_space(utf8));
}

std::vector<std::string_view> split_white_space(std::string_view utf8)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    std::size_t token_start = 0;
    bool in_token = false;
    while (at < utf8.size()) {
        const auto [c, length] = code_point_at(utf8, at);
        if (is_white_space(c)) {
            if (in_token) {
                // A token ends at the first white space after it, so runs of white space and
                // leading or trailing ones make no empty tokens: " a  b " gives "a" and "b".
                tokens.push_back(utf8.substr(token_start, at - token_start));
                in_token = false;
            }
        } else if (!in_token) {
            token_start = at;
            in_token = true;
        }
        at += length;
    }
    if (in_token) {
        tokens.push_back(utf8.substr(token_start));
    }
    return tokens;
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base, std::uint64_t max)
{
    // Only one leading plus is dropped; a minus or a second plus fails as a non-digit.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = digit_value(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            return std::nullopt;
        }
        // Checked before multiplying: value*base+digit fits in max exactly when value ≤
        // (max−digit)/base. With base 10 and max 65535, value 6553 passes with digit 5 (65530/10 =
        // 6553) but fails with digit 6 (65529/10 = 6552).
        if (value > (max - static_cast<unsigned>(digit)) / base) {
            return std::nullopt;
        }
        value = value * base + static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace halvane::engine::text
