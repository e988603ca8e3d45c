#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace halvane::tandrel {

// How a failed start reports its error: Os { code: 98, kind: AddrInUse, message: "Address already
// in use" } for an error of the system, with the errno, its category name and the system's text.
std::string error_debug_form(const std::error_code& error);
// An error that does not come from the system: Custom { kind: Other, error: "text" }.
std::string error_debug_form(std::string_view message);

}  // namespace halvane::tandrel
