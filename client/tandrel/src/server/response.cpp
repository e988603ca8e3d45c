#include "server/response.hpp"

#include <boost/beast/http/status.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <iterator>

namespace halvane::server {

namespace {

// The Date field changes once a second; each thread formats it only then.
std::string_view http_date()
{
    thread_local std::time_t formatted_at = -1;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != formatted_at) {
        formatted_at = now;
        text = fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(now));
    }
    return text;
}

}  // namespace

Response empty_answer(unsigned status) { return Response{status, {}, {}}; }

Response text_answer(unsigned status, std::string text)
{
    return Response{status, "text/plain; charset=utf-8", std::move(text)};
}

Response json_answer(std::string body) { return Response{200, "application/json", std::move(body)}; }

void serialize(const Response& response, ConnectionField connection, std::string& out)
{
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status));
    auto sink = std::back_inserter(out);
    fmt::format_to(sink, "HTTP/1.1 {} {}\r\nContent-Length: {}\r\n", response.status,
                   std::string_view(reason.data(), reason.size()), response.body.size());
    if (!response.content_type.empty()) {
        fmt::format_to(sink, "Content-Type: {}\r\n", response.content_type);
    }
    switch (connection) {
    case ConnectionField::None: break;
    case ConnectionField::KeepAlive: out += "Connection: keep-alive\r\n"; break;
    case ConnectionField::Close: out += "Connection: close\r\n"; break;
    }
    fmt::format_to(sink, "Date: {}\r\n\r\n", http_date());
    out += response.body;
}

}  // namespace halvane::server
