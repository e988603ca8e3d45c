#pragma once

#include "http/cookie_jar.hpp"
#include "http/http_error.hpp"
#include "http/http_response.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvane::engine {

// What the head of an answer says: its status, its headers and how its body is framed.
struct ResponseHead {
    std::uint16_t status_code = 0;
    HttpHeaders headers;
    std::optional<std::uint64_t> content_length;
    bool chunked = false;
};

// Parses a complete head (status line, header lines, final empty line). Every Set-Cookie that
// parses goes into `jar` at once, so those cookies stay even if the exchange fails later on.
HttpResult<ResponseHead> parse_response_head(std::string_view head, CookieJar& jar);

}  // namespace halvane::engine
