/*
 * Turns the bytes of a complete answer head into a ResponseHead. The bytes are decoded to UTF-8
 * first and split at CR LF. The first line gives the status, and every later line with a colon
 * becomes a header. Each header is stored under its trimmed name and also checked, by lowercase
 * name, for body framing and cookies; cookies go into the jar as they are met.
 */
#include "http/response_head.hpp"

#include "http/text.hpp"

#include <limits>
#include <vector>

namespace halvane::engine {
namespace {

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // The text after the last CR LF is always kept. A head ending in CR LF CR LF therefore yields
    // two empty trailing lines, and empty input yields one empty line, so lines.front() always
    // exists.
    lines.push_back(text.substr(start));
    return lines;
}

HttpResult<std::uint16_t> parse_status_line(std::string_view line)
{
    const auto tokens = text::split_white_space(line);
    if (tokens.empty()) {
        return std::unexpected(HttpError::invalid("Missing HTTP version"));
    }
    if (tokens.size() < 2) {
        return std::unexpected(HttpError::invalid("Missing status code"));
    }
    // The second token is the code: "HTTP/1.1 200 OK" gives 200, and a value above 65535 fails
    // rather than wrapping.
    const auto status = text::parse_unsigned(tokens[1], 10, std::numeric_limits<std::uint16_t>::max());
    if (!status) {
        return std::unexpected(HttpError::invalid("Invalid status code"));
    }
    return static_cast<std::uint16_t>(*status);
}

void apply_header(ResponseHead& head, CookieJar& jar, std::string_view name, const std::string& value)
{
    const auto lower_name = text::ascii_lower(name);
    if (lower_name == "transfer-encoding") {
        // Only a whole value of "chunked", in any letter case, counts, so "gzip, chunked" leaves
        // chunked false.
        if (text::ascii_lower(value) == "chunked") {
            head.chunked = true;
        }
    } else if (lower_name == "content-length") {
        // A value that does not parse resets the length to nothing, and a later Content-Length
        // replaces an earlier one.
        head.content_length = text::parse_unsigned(value, 10, std::numeric_limits<std::uint64_t>::max());
    } else if (lower_name == "set-cookie") {
        if (auto cookie = parse_set_cookie(value)) {
            jar.add(std::move(*cookie));
        }
    }
}

}  // namespace

HttpResult<ResponseHead> parse_response_head(std::string_view head_bytes, CookieJar& jar)
{
    const auto text = text::decode_utf8_lossy(head_bytes);
    const auto lines = split_lines(text);
    ResponseHead head;
    auto status = parse_status_line(lines.front());
    if (!status) {
        return std::unexpected(std::move(status.error()));
    }
    head.status_code = *status;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        // Lines without a colon, the empty ones at the end of the head included, carry nothing.
        if (colon == std::string_view::npos) {
            continue;
        }
        const auto name = text::trim_white_space(lines[i].substr(0, colon));
        std::string value(text::trim_white_space(lines[i].substr(colon + 1)));
        auto& values = head.headers[std::string(name)];
        values.push_back(value);
        apply_header(head, jar, name, value);
    }
    return head;
}

}  // namespace halvane::engine
