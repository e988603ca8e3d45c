#pragma once

#include <optional>
#include <string_view>

namespace halvane::logging {

enum class ColourChoice { Always, Never, Auto };

// "always" and "never" exactly; anything else, and no value, is automatic.
ColourChoice parse_style(std::optional<std::string_view> value);

// Automatic colour only on a console whose TERM is not "dumb" and without NO_COLOR.
bool colour_enabled(ColourChoice choice, bool is_console, std::optional<std::string_view> term,
                    bool no_color_set);

}  // namespace halvane::logging
