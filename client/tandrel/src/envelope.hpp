#pragma once

#include "server/response.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace halvane::tandrel {

// The envelope of the connect, disconnect and status answers: always these four members, in this
// order; null stands for none.
struct ApiResponse {
    bool ok = false;
    std::optional<std::string> status;
    nlohmann::json data;  // null when there is none
    std::optional<std::string> error;
};

// Wraps an engine answer text: an object gives its "ok" and "status" and becomes "data"; any other
// JSON value becomes "data"; a text that is not JSON becomes the error.
ApiResponse read_ok_status(std::string_view text);

ApiResponse error_response(std::string error);

// 200, application/json, the compact envelope; the keys of objects in "data" in byte order.
server::Response write_api_response(const ApiResponse& response);

}  // namespace halvane::tandrel
