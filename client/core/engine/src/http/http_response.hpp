#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvane::engine {

// Header values by the name exactly as the gateway sent it (letter case kept, so "X-CSTP-Address"
// does not find "x-cstp-address"), each list in arrival order, names and values trimmed.
using HttpHeaders = std::map<std::string, std::vector<std::string>, std::less<>>;

// The answer of one exchange with the gateway.
struct HttpResponse {
    std::uint16_t status_code = 0;
    HttpHeaders headers;
    // Absent when the answer declared neither a length nor chunked coding; otherwise the body as
    // UTF-8 text, invalid sequences replaced by U+FFFD.
    std::optional<std::string> body;
};

}  // namespace halvane::engine
