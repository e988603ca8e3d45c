/*
 * Turns errno values into text: a report form, and a debug form with code, kind and the quoted
 * message, both built from the system's text for the code.
 */
#include "os_error.hpp"

#include "quoted.hpp"

#include <os_error_kind.hpp>

#include <fmt/format.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace halvane::service_host {

namespace {

std::string system_text(int code)
{
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);  // the GNU form returns the text to use
}

}  // namespace

Error system_error(int code)
{
    return {fmt::format("{} (os error {})", system_text(code), code), {}};
}

std::string os_error_debug_form(int code)
{
    return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", code, system::os_error_kind(code),
                       quoted_form(system_text(code)));
}

}  // namespace halvane::service_host
