#pragma once

#include "http/cookie_jar.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace halvane::engine {

// The complete bytes of one request: the request line, "Host", "Connection: keep-alive", "Cookie"
// when the jar holds any, "Content-Length" when a body is given, the empty line and the body. The
// gateway gets no other header.
std::string build_request(std::string_view host, std::string_view method, std::string_view path,
                          const CookieJar& jar, const std::optional<std::string>& body);

}  // namespace halvane::engine
