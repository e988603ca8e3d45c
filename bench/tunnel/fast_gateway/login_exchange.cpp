/*
 * Plays the gateway's side of the login over one TLS channel. read_request cuts one HTTP request
 * out of a buffer that persists between calls, so bytes of a following request are kept.
 * answer_until_tunnel picks each reply by method, path and body text, and the helpers build the
 * XML forms, the HTTP answers and random session strings. The exchange ends on the first request
 * it does not recognise.
 */
#include "login_exchange.hpp"

#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string_view>

namespace fast_gateway {

namespace {

struct HttpRequest {
    std::string method;
    std::string path;
    std::string cookie;
    std::string body;
};

// ASCII-only lowercasing, so header names match in any case the client sends.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Reads one request (head and Content-Length body) from the channel; `buffered` keeps what follows.
std::optional<HttpRequest> read_request(TlsChannel& channel, std::string& buffered)
{
    std::size_t head_end;
    // Reads until the blank line that ends the head; if the channel fails first, there is no
    // request.
    while ((head_end = buffered.find("\r\n\r\n")) == std::string::npos) {
        if (!channel.read_some(buffered)) {
            return std::nullopt;
        }
    }
    HttpRequest request;
    std::size_t length = 0;
    // head views buffered, so it must not be used after the body reads below, which may grow
    // buffered.
    std::string_view head(buffered.data(), head_end);
    const auto line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    const auto space = request_line.find(' ');
    request.method = request_line.substr(0, space);
    // For "POST /auth HTTP/1.1", space is 4 and the path runs from 5 to the next space: "/auth".
    request.path = request_line.substr(space + 1, request_line.find(' ', space + 1) - space - 1);
    // at sits on the CRLF before each header line, and the line runs to the next CRLF or the
    // head's end; a head with only a request line runs no iteration.
    for (auto at = line_end; at != std::string_view::npos && at < head.size();) {
        const auto next = head.find("\r\n", at + 2);
        const auto line = head.substr(at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            const auto name = lower(line.substr(0, colon));
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.remove_prefix(1);
            }
            if (name == "content-length") {
                // A value that is not a number makes std::stoul throw out of this function.
                length = std::stoul(std::string(value));
            } else if (name == "cookie") {
                // A repeated header keeps its last value.
                request.cookie = value;
            }
        }
        at = next;
    }
    // With head_end 120 and a Content-Length of 30, the body starts at 124 and needs 154 buffered
    // bytes.
    const auto body_start = head_end + 4;
    while (buffered.size() < body_start + length) {
        if (!channel.read_some(buffered)) {
            return std::nullopt;
        }
    }
    request.body = buffered.substr(body_start, length);
    // Erasing exactly this request leaves any bytes of the next one at the front.
    buffered.erase(0, body_start + length);
    return request;
}

std::string form(std::string_view field)
{
    // Any field other than "username" gets a password input.
    const bool is_username = field == "username";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<config-auth client=\"vpn\" type=\"auth-request\">\r\n<auth id=\"main\">\r\n"
                       "<form method=\"post\" action=\"/auth\">\r\n<input type=\"") +
           (is_username ? "text" : "password") + "\" name=\"" + std::string(field) +
           "\"></input>\r\n</form>\r\n</auth>\r\n</config-auth>";
}

const std::string kSuccess =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config-auth client=\"vpn\" type=\"complete\">\r\n"
    "<auth id=\"success\">\r\n<message>Success</message>\r\n</auth>\r\n</config-auth>";

std::string answer(std::string_view status, const std::string& headers, const std::string& body)
{
    // Content-Length is written even for an empty body, so the client can find where each answer
    // ends on the kept-alive connection.
    return "HTTP/1.1 " + std::string(status) + "\r\n" + headers + "Connection: keep-alive\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool send(TlsChannel& channel, const std::string& text)
{
    return channel.write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string new_session()
{
    std::random_device random;
    // Two draws of 8 hex digits each fill 16 characters, plus the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

}  // namespace

bool answer_until_tunnel(TlsChannel& channel, const TunnelAnswer& tunnel)
{
    std::string buffered;
    std::string session;
    for (;;) {
        const auto request = read_request(channel, buffered);
        if (!request) {
            return false;
        }
        // The init post sets only a context cookie, not the session the tunnel request must carry.
        if (request->method == "POST" && request->path == "/") {
            if (!send(channel, answer("200 OK", "Set-Cookie: webvpncontext=" + new_session() + "; path=/; Secure\r\n",
                                      form("username")))) {
                return false;
            }
        } else if (request->method == "POST" && request->body.find("<username>") != std::string::npos) {
            if (!send(channel, answer("200 OK", "", form("password")))) {
                return false;
            }
        } else if (request->method == "POST" && request->body.find("<password>") != std::string::npos) {
            // Each password post replaces the session, so only the latest cookie opens the tunnel.
            session = new_session();
            if (!send(channel, answer("200 OK", "Set-Cookie: webvpnc=" + session + "; path=/; Secure\r\n", kSuccess))) {
                return false;
            }
        } else if (request->method == "CONNECT" && !session.empty() &&
                   request->cookie.find("webvpnc=" + session + ";") != std::string::npos) {
            // No length: the stream carries frames from here on.
            return send(channel, "HTTP/1.1 200 CONNECTED\r\nX-CSTP-Version: 1\r\nX-CSTP-Address: " + tunnel.address +
                                     "\r\nX-CSTP-Netmask: " + tunnel.netmask +
                                     "\r\nX-CSTP-MTU: " + std::to_string(tunnel.mtu) + "\r\n\r\n");
        } else {
            // The send result is not checked, since the exchange ends here either way.
            send(channel, answer("401 Unauthorized", "", ""));
            return false;
        }
    }
}

}  // namespace fast_gateway
