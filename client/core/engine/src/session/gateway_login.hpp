#pragma once

#include "http/cookie_jar.hpp"
#include "http/http_connection.hpp"
#include "sink/engine_sink.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace halvane::engine {

// "&" becomes "&amp;" and "<" becomes "&lt;"; everything else, ">" and quotes included, stays.
std::string xml_escape(std::string_view text);

// The three config-auth bodies of the login, lines joined by CR LF.
std::string login_init_body();
std::string login_username_body(std::string_view username);
std::string login_password_body(std::string_view password);

// The config-auth login: skipped while the jar holds the gateway's "webvpnc" session cookie,
// otherwise the init request and the user-name and password answers. Fails with
// "Login request failed" or "Login failed". A refused password's answer is a standard-output line
// on `sink`, as the gateway's own explanation of the refusal.
asio::awaitable<std::expected<void, std::string>> gateway_login(HttpConnection& connection, CookieJar& jar,
                                                                const std::string& gateway,
                                                                const std::string& username,
                                                                const std::string& password, EngineSink& sink);

}  // namespace halvane::engine
