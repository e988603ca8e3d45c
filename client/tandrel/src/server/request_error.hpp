#pragma once

#include <boost/system/error_code.hpp>

namespace halvane::server {

// Why the server refused a request while reading it, beyond the parser's own syntax errors.
enum class RequestError {
    unsupported_version = 1,  // neither HTTP/1.0 nor HTTP/1.1
    too_many_fields,
    body_too_large,
    body_undecodable,
};

const boost::system::error_category& request_error_category();

inline boost::system::error_code make_error_code(RequestError error)
{
    return {static_cast<int>(error), request_error_category()};
}

}  // namespace halvane::server

template <>
struct boost::system::is_error_code_enum<halvane::server::RequestError> : std::true_type {};
