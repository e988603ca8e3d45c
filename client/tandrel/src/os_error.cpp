/*
 * Formats errors in a debug style for start-up failures: system and generic category errors get
 * their code, kind and quoted message, while any other category falls back to the custom form
 * carrying its message text.
 */
#include "os_error.hpp"

#include "debug_form.hpp"

#include <os_error_kind.hpp>

#include <fmt/format.h>

namespace halvane::tandrel {

std::string error_debug_form(const std::error_code& error)
{
    if (error.category() != std::system_category() && error.category() != std::generic_category()) {
        return error_debug_form(error.message());
    }
    std::string message;
    append_quoted(message, error.message());
    return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", error.value(), system::os_error_kind(error.value()),
                       message);
}

std::string error_debug_form(std::string_view message)
{
    std::string quoted;
    append_quoted(quoted, message);
    return fmt::format("Custom {{ kind: Other, error: {} }}", quoted);
}

}  // namespace halvane::tandrel
