#pragma once

#include "http/cookie_jar.hpp"
#include "http/http_error.hpp"
#include "http/http_response.hpp"
#include "http/response_head.hpp"
#include "io/gateway_stream.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::engine {

// Bounds on one exchange: the whole request write, and each single read of the head, of the body
// and of a chunk-size line. A gateway that keeps delivering within them is cut off only by the
// size bounds below.
struct HttpTimeouts {
    std::chrono::steady_clock::duration write_timeout = std::chrono::seconds(3);
    std::chrono::steady_clock::duration head_timeout = std::chrono::seconds(5);
    std::chrono::steady_clock::duration body_timeout = std::chrono::seconds(5);
};

// Bounds on the size of one answer: its head, final empty line included, and its body as it arrives,
// chunk-size lines and the line after the last chunk included. A login answer or a tunnel answer
// is a few KiB; a gateway that sends more is broken or hostile, and the exchange fails rather
// than keep what it sends in memory.
inline constexpr std::size_t max_answer_head_size = 64 * 1024;
inline constexpr std::size_t max_answer_body_size = 1024 * 1024;

// One line read by HttpConnection::read_line: its text without the CR LF, and the buffer position
// just after the CR LF.
struct HttpLine {
    std::string text;
    std::size_t next = 0;
};

// The HTTP/1.1 client of one connection to the gateway: one request and its answer at a time on a
// kept-alive stream. Bytes read beyond one answer stay in the buffer and begin the next. After a
// failed exchange the connection must not be used again.
//
// It borrows the stream, which must outlive it and which nothing else reads or writes while it is
// in use. Handing the stream on (to the packet pump) drops whatever the buffer still holds.
class HttpConnection {
public:
    explicit HttpConnection(GatewayStream& stream, HttpTimeouts timeouts = {});
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Sends `method` `path` to `host` (the gateway text as given, put in the Host header unchanged)
    // with the jar's cookies and, when given, `body`; reads the answer and adds every Set-Cookie of
    // it to `jar`. Redirects, retries and compression are never done.
    asio::awaitable<HttpResult<HttpResponse>> send_request(std::string host, std::string method, std::string path,
                                                           CookieJar& jar, std::optional<std::string> body = std::nullopt);

    // The line that starts at `position` (at most buffer().size()), reading more from the stream
    // until a CR LF ends it; a lone LF does not. The lines read are those of a chunked body, so a
    // line whose CR LF has not come by buffer position `limit` fails as a body too large.
    asio::awaitable<HttpResult<HttpLine>> read_line(std::size_t position, std::size_t limit);

    // The bytes received and not yet consumed by an exchange.
    [[nodiscard]] const std::string& buffer() const { return buffer_; }

private:
    asio::awaitable<HttpResult<void>> write_request(const std::string& request);
    // Reads until the buffer holds a complete head; gives the head's length.
    asio::awaitable<HttpResult<std::size_t>> read_head();
    // Reads the body in the form the head declares and consumes the answer from the buffer.
    asio::awaitable<HttpResult<std::optional<std::string>>> read_body(std::size_t head_length, const ResponseHead& head);
    asio::awaitable<HttpResult<std::string>> read_body_by_length(std::size_t head_length, std::uint64_t length);
    asio::awaitable<HttpResult<std::string>> read_chunked_body(std::size_t head_length);
    // Reads until the buffer holds at least `count` bytes from `from`.
    asio::awaitable<HttpResult<void>> fill_to(std::size_t from, std::uint64_t count, std::string_view closed_text);
    // One read of at most one scratch area, appended to the buffer; a closed stream fails with
    // `closed_text`.
    asio::awaitable<HttpResult<void>> read_more(std::chrono::steady_clock::duration limit,
                                                std::string_view closed_text);

    GatewayStream& stream_;
    HttpTimeouts timeouts_;
    std::string buffer_;
    std::array<char, 4096> scratch_{};
};

}  // namespace halvane::engine
