/*
 * Parses one Set-Cookie value: any control byte rejects it, the text before the first ";" must
 * hold "=" and a non-empty trimmed name, and each later ";"-separated piece becomes an attribute,
 * split and trimmed by split_pair.
 */
#include "http/cookie.hpp"

#include <blanks.hpp>

#include <algorithm>

namespace halvane::engine {
namespace {

bool is_control(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Tab (0x09) is allowed; every other byte below 0x20, and DEL, counts as control.
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

// Splits "name=value" at its first "="; without "=", the whole text is the name.
std::pair<std::string_view, std::string_view> split_pair(std::string_view text)
{
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return {system::trim_blanks(text), {}};
    }
    return {system::trim_blanks(text.substr(0, equals)), system::trim_blanks(text.substr(equals + 1))};
}

}  // namespace

std::optional<Cookie> parse_set_cookie(std::string_view set_cookie)
{
    if (std::ranges::any_of(set_cookie, is_control)) {
        return std::nullopt;
    }
    const auto semicolon = set_cookie.find(';');
    const auto pair = set_cookie.substr(0, semicolon);
    // Checked on the raw pair because split_pair alone would accept "abc" as a name with an empty
    // value.
    if (pair.find('=') == std::string_view::npos) {
        return std::nullopt;
    }
    const auto [name, value] = split_pair(pair);
    if (name.empty()) {
        return std::nullopt;
    }
    Cookie cookie{std::string(name), std::string(value), {}};
    auto rest = semicolon == std::string_view::npos ? std::string_view{} : set_cookie.substr(semicolon + 1);
    while (!rest.empty()) {
        const auto next = rest.find(';');
        const auto [attribute_name, attribute_value] = split_pair(rest.substr(0, next));
        // "a=b; ; Secure" holds an empty attribute, which RFC 6265 skips.
        if (!attribute_name.empty()) {
            cookie.attributes.push_back({std::string(attribute_name), std::string(attribute_value)});
        }
        // With "a=b; Secure;" the last piece is "" after its ";", which ends the loop without
        // adding an attribute.
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return cookie;
}

}  // namespace halvane::engine
