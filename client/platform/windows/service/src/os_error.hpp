#pragma once

#include "error.hpp"

#include <string>

namespace halvane::service_host {

// A failed system call as an error without causes: the system's text for the errno value, a
// blank and "(os error N)".
Error system_error(int code);

// The debug form of a failed system call, as warnings show it:
// Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" }
std::string os_error_debug_form(int code);

}  // namespace halvane::service_host
