#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::engine {

// One attribute of a Set-Cookie value ("Path=/", "Secure"). Kept as received and never acted on:
// the jar applies no expiry, path, domain or secure rule.
struct CookieAttribute {
    std::string name;
    std::string value;  // empty for an attribute without "="

    bool operator==(const CookieAttribute&) const = default;
};

struct Cookie {
    std::string name;
    std::string value;
    std::vector<CookieAttribute> attributes;

    bool operator==(const Cookie&) const = default;
};

// Parses one Set-Cookie header value after the RFC 6265 rules (section 5.2): the name-value pair
// before the first ";" with name and value trimmed of spaces and tabs, then the attributes. Nothing
// when the pair has no "=" or an empty name, or when the value holds a control character other than
// a tab, which could otherwise end up as a line break inside our own Cookie header.
std::optional<Cookie> parse_set_cookie(std::string_view set_cookie);

}  // namespace halvane::engine
