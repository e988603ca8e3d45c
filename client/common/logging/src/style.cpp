/*
 * Decides whether records get colour, from the style variable, the terminal check, TERM and
 * NO_COLOR.
 */
#include "style.hpp"

namespace halvane::logging {

// Comparing with an absent optional is always false, so no value gives Auto; the match is
// case-sensitive.
ColourChoice parse_style(std::optional<std::string_view> value)
{
    if (value == "always") {
        return ColourChoice::Always;
    }
    if (value == "never") {
        return ColourChoice::Never;
    }
    return ColourChoice::Auto;
}

bool colour_enabled(ColourChoice choice, bool is_console, std::optional<std::string_view> term,
                    bool no_color_set)
{
    switch (choice) {
    case ColourChoice::Always: return true;
    case ColourChoice::Never: return false;
    case ColourChoice::Auto: break;
    }
    // Auto needs all three conditions to hold.
    return is_console && term != "dumb" && !no_color_set;
}

}  // namespace halvane::logging
