#include "http/request.hpp"

#include <fmt/format.h>

namespace halvane::engine {

std::string build_request(std::string_view host, std::string_view method, std::string_view path,
                          const CookieJar& jar, const std::optional<std::string>& body)
{
    std::string request = fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\nConnection: keep-alive\r\n", method, path, host);
    if (const auto cookies = jar.list(); !cookies.empty()) {
        std::string pairs;
        for (const auto& cookie : cookies) {
            pairs += fmt::format("{}={}; ", cookie.name, cookie.value);
        }
        // Trailing white space goes, which is only the blank after the last pair: the line ends in ";".
        pairs.pop_back();
        fmt::format_to(std::back_inserter(request), "Cookie: {}\r\n", pairs);
    }
    if (body) {
        fmt::format_to(std::back_inserter(request), "Content-Length: {}\r\n", body->size());
    }
    request += "\r\n";
    if (body) {
        request += *body;
    }
    return request;
}

}  // namespace halvane::engine
