#include "http/http_connection.hpp"

#include "http/request.hpp"
#include "http/response_head.hpp"
#include "http/text.hpp"
#include "io/with_timeout.hpp"

#include <boost/asio/error.hpp>

#include <algorithm>
#include <limits>

namespace halvane::engine {
namespace {

constexpr std::string_view head_end = "\r\n\r\n";
constexpr std::string_view line_end = "\r\n";
constexpr std::string_view head_too_large = "head too large";
constexpr std::string_view body_too_large = "body too large";

// Where a search for `needle` has to resume after bytes were appended to a buffer that was already
// searched up to `searched_size`: a match may straddle the old end.
std::size_t resume_search_at(std::size_t from, std::size_t searched_size, std::string_view needle)
{
    return std::max(from, searched_size < needle.size() ? 0 : searched_size - needle.size() + 1);
}

}  // namespace

HttpConnection::HttpConnection(GatewayStream& stream, HttpTimeouts timeouts) : stream_(stream), timeouts_(timeouts) {}

asio::awaitable<HttpResult<HttpResponse>> HttpConnection::send_request(std::string host, std::string method,
                                                                       std::string path, CookieJar& jar,
                                                                       std::optional<std::string> body)
{
    if (auto sent = co_await write_request(build_request(host, method, path, jar, body)); !sent) {
        co_return std::unexpected(std::move(sent.error()));
    }
    const auto head_length = co_await read_head();
    if (!head_length) {
        co_return std::unexpected(head_length.error());
    }
    auto head = parse_response_head(std::string_view(buffer_).substr(0, *head_length), jar);
    if (!head) {
        co_return std::unexpected(std::move(head.error()));
    }
    auto answer_body = co_await read_body(*head_length, *head);
    if (!answer_body) {
        co_return std::unexpected(std::move(answer_body.error()));
    }
    co_return HttpResponse{head->status_code, std::move(head->headers), std::move(*answer_body)};
}

asio::awaitable<HttpResult<void>> HttpConnection::write_request(const std::string& request)
{
    const auto written = co_await with_timeout(timeouts_.write_timeout, stream_.write_message(asio::buffer(request)));
    if (!written) {
        co_return std::unexpected(HttpError::timed_out());
    }
    if (!*written) {
        co_return std::unexpected(HttpError::from_stream(written->error()));
    }
    // The flush has no bound of its own: once the request is written, only the answer is waited for.
    if (auto flushed = co_await stream_.flush(); !flushed) {
        co_return std::unexpected(HttpError::from_stream(flushed.error()));
    }
    co_return HttpResult<void>{};
}

asio::awaitable<HttpResult<std::size_t>> HttpConnection::read_head()
{
    std::size_t search_from = 0;
    for (;;) {
        // Bytes beyond the bound may already be the next exchange's (or the tunnel's), so only the
        // head's share of the buffer is searched.
        const auto searched = std::string_view(buffer_).substr(0, max_answer_head_size);
        if (const auto end = searched.find(head_end, search_from); end != std::string_view::npos) {
            co_return end + head_end.size();
        }
        if (searched.size() == max_answer_head_size) {
            co_return std::unexpected(HttpError::invalid(std::string(head_too_large)));
        }
        search_from = resume_search_at(0, searched.size(), head_end);
        if (auto read = co_await read_more(timeouts_.head_timeout, "connection closed while reading headers"); !read) {
            co_return std::unexpected(std::move(read.error()));
        }
    }
}

asio::awaitable<HttpResult<std::optional<std::string>>> HttpConnection::read_body(std::size_t head_length,
                                                                               const ResponseHead& head)
{
    // A declared length wins over chunked coding; with neither, the answer ends with its head.
    if (head.content_length) {
        co_return co_await read_body_by_length(head_length, *head.content_length);
    }
    if (head.chunked) {
        co_return co_await read_chunked_body(head_length);
    }
    buffer_.erase(0, head_length);
    co_return std::nullopt;
}

asio::awaitable<HttpResult<std::string>> HttpConnection::read_body_by_length(std::size_t head_length,
                                                                            std::uint64_t length)
{
    // Checked before anything is read, so that a declared length near 2^64 is refused at once.
    if (length > max_answer_body_size) {
        co_return std::unexpected(HttpError::invalid(std::string(body_too_large)));
    }
    if (auto filled = co_await fill_to(head_length, length, "closed during content-length body"); !filled) {
        co_return std::unexpected(std::move(filled.error()));
    }
    auto body = text::decode_utf8_lossy(std::string_view(buffer_).substr(head_length, length));
    buffer_.erase(0, head_length + length);
    co_return body;
}

asio::awaitable<HttpResult<std::string>> HttpConnection::read_chunked_body(std::size_t head_length)
{
    std::string body;
    std::size_t position = head_length;
    const std::size_t body_end = head_length + max_answer_body_size;
    for (;;) {
        auto size_line = co_await read_line(position, body_end);
        if (!size_line) {
            co_return std::unexpected(std::move(size_line.error()));
        }
        const auto size = text::parse_unsigned(text::trim_white_space(size_line->text), 16,
                                               std::numeric_limits<std::uint64_t>::max());
        if (!size) {
            co_return std::unexpected(HttpError::invalid("invalid chunk size"));
        }
        if (*size == 0) {
            // Trailer fields are not supported: the one line after the last chunk is consumed unread.
            auto last_line = co_await read_line(size_line->next, body_end);
            if (!last_line) {
                co_return std::unexpected(std::move(last_line.error()));
            }
            buffer_.erase(0, last_line->next);
            co_return text::decode_utf8_lossy(body);
        }
        // The chunk's data and the two bytes after it, which are skipped without being examined,
        // must end within the bound. Compared as a remainder before anything is read, so that a
        // size near 2^64 neither wraps nor makes the reader wait for it.
        const auto data_start = size_line->next;
        const auto room = body_end - data_start;
        if (room < 2 || *size > room - 2) {
            co_return std::unexpected(HttpError::invalid(std::string(body_too_large)));
        }
        if (auto filled = co_await fill_to(data_start, *size + 2, "closed during chunk body"); !filled) {
            co_return std::unexpected(std::move(filled.error()));
        }
        body.append(buffer_, data_start, *size);
        position = data_start + *size + 2;
    }
}

asio::awaitable<HttpResult<HttpLine>> HttpConnection::read_line(std::size_t position, std::size_t limit)
{
    std::size_t search_from = position;
    for (;;) {
        const auto searched = std::string_view(buffer_).substr(0, limit);
        if (const auto end = searched.find(line_end, search_from); end != std::string_view::npos) {
            co_return HttpLine{text::decode_utf8_lossy(searched.substr(position, end - position)),
                               end + line_end.size()};
        }
        if (searched.size() == limit) {
            co_return std::unexpected(HttpError::invalid(std::string(body_too_large)));
        }
        search_from = resume_search_at(position, searched.size(), line_end);
        if (auto read = co_await read_more(timeouts_.body_timeout, "closed while reading line"); !read) {
            co_return std::unexpected(std::move(read.error()));
        }
    }
}

asio::awaitable<HttpResult<void>> HttpConnection::fill_to(std::size_t from, std::uint64_t count,
                                                          std::string_view closed_text)
{
    // Compared as a remainder: a declared length near 2^64 must not wrap around the buffer's size.
    while (buffer_.size() - from < count) {
        if (auto read = co_await read_more(timeouts_.body_timeout, closed_text); !read) {
            co_return std::unexpected(std::move(read.error()));
        }
    }
    co_return HttpResult<void>{};
}

asio::awaitable<HttpResult<void>> HttpConnection::read_more(std::chrono::steady_clock::duration limit,
                                                            std::string_view closed_text)
{
    const auto read = co_await with_timeout(limit, stream_.read_some(asio::buffer(scratch_)));
    if (!read) {
        co_return std::unexpected(HttpError::timed_out());
    }
    if (!*read && read->error() != asio::error::eof) {
        co_return std::unexpected(HttpError::from_stream(read->error()));
    }
    if (!*read || **read == 0) {
        co_return std::unexpected(HttpError::closed(std::string(closed_text)));
    }
    buffer_.append(scratch_.data(), **read);
    co_return HttpResult<void>{};
}

}  // namespace halvane::engine
