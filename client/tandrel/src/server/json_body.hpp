#pragma once

#include "server/request.hpp"
#include "server/response.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace halvane::server {

// The media type is JSON: subtype "json", or a subtype ending in "+json", any main type and any
// parameters.
bool is_json_content_type(std::optional<std::string_view> content_type);

// The refusal of a JSON route's request before its body is read: no JSON content type, or a
// declared length above the limit.
std::optional<Response> refuse_json_head(const RequestHead& head, std::size_t limit);

Response json_body_over_limit(std::size_t limit);
Response json_deserialize_error(std::string_view message);
Response payload_read_error(std::string_view message);

}  // namespace halvane::server
