#pragma once

#include <string>
#include <string_view>

namespace halvane::server {

struct Response {
    unsigned status = 200;
    std::string_view content_type;  // empty: no Content-Type field
    std::string body;
};

Response empty_answer(unsigned status);
// A text answer of the HTTP layer itself, "text/plain; charset=utf-8".
Response text_answer(unsigned status, std::string text);
// A handler's answer: 200 with a JSON body.
Response json_answer(std::string body);

enum class ConnectionField { None, KeepAlive, Close };

// Appends the answer as it goes on the wire: status line, Content-Length, Content-Type, Connection
// when it says something the request's version would not imply, Date, then the body.
void serialize(const Response& response, ConnectionField connection, std::string& out);

// The fixed interim answer to "Expect: 100-continue".
inline constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace halvane::server
