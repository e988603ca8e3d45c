/*
 * Builds the XML bodies and runs a three-step login over the HTTP connection with the cookie jar.
 * First an init POST goes to "/", then the user name and then the password go to "/auth". The
 * first two answers must be auth requests, and the third must be a 200 answer carrying the success
 * marker. The whole exchange is skipped when find_webvpnc_cookie finds a cookie in the jar.
 */
#include "session/gateway_login.hpp"


namespace halvane::engine {

namespace {

constexpr std::string_view kLoginFailed = "Login failed";
constexpr std::string_view kLoginRequestFailed = "Login request failed";

std::string body_with(std::string_view middle_line)
{
    // Lines end in CRLF except the closing tag. An empty middle line gives the init body.
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE config-auth SYSTEM \"config-auth.dtd\">\r\n"
        "<config-auth client=\"vpn\" type=\"init\">\r\n"
        "<version who=\"vpn\">v0.1</version>\r\n";
    if (!middle_line.empty()) {
        body.append(middle_line).append("\r\n");
    }
    body.append("</config-auth>");
    return body;
}

// The init and user-name answers must be 200 with a body that carries both markers.
bool is_auth_request(const HttpResult<HttpResponse>& answer)
{
    // A failed request, a status other than 200, a missing body, or a body missing either marker
    // all count as no auth request.
    return answer && answer->status_code == 200 && answer->body &&
           answer->body->find("<auth id=\"main\">") != std::string::npos &&
           answer->body->find("<config-auth client=\"vpn\" type=\"auth-request\">") != std::string::npos;
}

}  // namespace

std::string xml_escape(std::string_view text)
{
    std::string escaped;
    // Escaping only makes the text longer, so the input size is a lower bound.
    escaped.reserve(text.size());
    for (const char c : text) {
        // Only '&' and '<' are replaced, so "a<b&c" becomes "a&lt;b&amp;c"; quotes and '>' pass
        // through unchanged.
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string login_init_body() { return body_with({}); }

std::string login_username_body(std::string_view username)
{
    return body_with("<auth><username>" + xml_escape(username) + "</username></auth>");
}

std::string login_password_body(std::string_view password)
{
    return body_with("<auth><password>" + xml_escape(password) + "</password></auth>");
}

asio::awaitable<std::expected<void, std::string>> gateway_login(HttpConnection& connection, CookieJar& jar,
                                                                const std::string& gateway,
                                                                const std::string& username,
                                                                const std::string& password, EngineSink& sink)
{
    if (find_webvpnc_cookie(jar)) {
        co_return std::expected<void, std::string>{};
    }
    sink.info("OC Auth");

    // Answers go through variables: g++ 12 miscompiles some co_await expressions inside conditions.
    const auto init = co_await connection.send_request(gateway, "POST", "/", jar, login_init_body());
    // Both of the first two steps fail with the same text, whatever the cause.
    if (!is_auth_request(init)) {
        co_return std::unexpected(std::string(kLoginRequestFailed));
    }
    const auto named = co_await connection.send_request(gateway, "POST", "/auth", jar, login_username_body(username));
    if (!is_auth_request(named)) {
        co_return std::unexpected(std::string(kLoginRequestFailed));
    }
    const auto answer = co_await connection.send_request(gateway, "POST", "/auth", jar, login_password_body(password));
    // A failed request or a status other than 200 counts as a request failure; a 200 answer
    // without a body counts as a failed login.
    if (!answer || answer->status_code != 200) {
        co_return std::unexpected(std::string(kLoginRequestFailed));
    }
    if (!answer->body) {
        co_return std::unexpected(std::string(kLoginFailed));
    }
    if (answer->body->find("<auth id=\"success\">") == std::string::npos) {
        // A 200 answer without the success marker has its body printed to standard output before
        // the failure is returned.
        sink.print_line(ConsoleStream::out, "password result:\r\n" + *answer->body);
        co_return std::unexpected(std::string(kLoginFailed));
    }
    co_return std::expected<void, std::string>{};
}

}  // namespace halvane::engine
