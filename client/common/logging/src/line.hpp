#pragma once

#include "level.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string_view>

namespace halvane::logging {

// Appends one record in the shared layout:
// "[2026-01-02T03:04:05Z INFO  target] message\n", every line break in the message followed by
// four blanks. With colour, the brackets are grey and the padded level name takes its level's colour.
void format_line(fmt::memory_buffer& out, std::chrono::system_clock::time_point when, Level level,
                 std::string_view target, std::string_view message, bool colour);

}  // namespace halvane::logging
