#pragma once

// Boost 1.81's string_view header uses std::ostream without including it.
#include <ostream>

#include <boost/beast/http/verb.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::server {

namespace http = boost::beast::http;

// What the server keeps of a request head: the routing key and the few fields it acts on.
struct RequestHead {
    http::verb method = http::verb::unknown;
    std::string target;
    unsigned version = 11;
    std::optional<std::string> content_type;
    std::optional<std::string> content_encoding;
    std::optional<std::uint64_t> content_length;
    bool expect_continue = false;
    // For the loopback guard: every Host field as sent, and the first Origin field.
    std::vector<std::string> hosts;
    std::optional<std::string> origin;

    // The target without its query, for routing; the path of an absolute-form target.
    [[nodiscard]] std::string_view path() const;
};

struct Request {
    RequestHead head;
    // Filled only on routes that read a JSON body; already decoded.
    std::string body;
};

}  // namespace halvane::server
