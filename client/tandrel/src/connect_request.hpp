#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::tandrel {

// The body of POST /connect; null counts as absent, an empty text as present.
struct ConnectRequest {
    std::optional<std::string> gateway;
    std::optional<std::string> username;
    std::optional<std::string> password;
};

// Reads {"gateway":..,"username":..,"password":..} (other keys skipped, a repeated key refused) or
// [gateway, username, password]. The error is the reader's message.
std::expected<ConnectRequest, std::string> parse_connect_request(std::string_view body);

}  // namespace halvane::tandrel
