#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvane::logging {

// Record levels, most severe first. In a filter, Off admits nothing.
enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "off", "error", "warn", "info", "debug" or "trace" in any letter case.
std::optional<Level> parse_level(std::string_view text);

// The name as a record shows it: ERROR, WARN, INFO, DEBUG, TRACE.
std::string_view level_name(Level level);

}  // namespace halvane::logging
