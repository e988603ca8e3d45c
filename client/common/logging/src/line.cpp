/*
 * Appends one record to the caller's buffer: an opening bracket, the UTC time cut to whole
 * seconds, the level name padded to five columns, the target if there is one, a closing bracket,
 * and then the message with four blanks after every line break. With colour on, each coloured
 * piece is followed by a reset, so no colour carries into the next piece.
 */
#include "line.hpp"

#include <fmt/chrono.h>

#include <iterator>

namespace halvane::logging {

namespace {

constexpr std::string_view reset = "\x1b[0m";
constexpr std::string_view grey = "\x1b[90m";

// Off is never a record's level, so it gets the reset sequence as its colour.
std::string_view level_colour(Level level)
{
    switch (level) {
    case Level::Error: return "\x1b[1;31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[36m";
    case Level::Off: break;
    }
    return reset;
}

void append(fmt::memory_buffer& out, std::string_view text)
{
    out.append(text.data(), text.data() + text.size());
}

void append_bracket(fmt::memory_buffer& out, std::string_view bracket, bool colour)
{
    if (colour) {
        append(out, grey);
    }
    append(out, bracket);
    if (colour) {
        append(out, reset);
    }
}

}  // namespace

void format_line(fmt::memory_buffer& out, std::chrono::system_clock::time_point when, Level level,
                 std::string_view target, std::string_view message, bool colour)
{
    append_bracket(out, "[", colour);
    // fmt 9 formats a system_clock time point in the local zone; the layout wants UTC.
    const auto seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
    // Flooring drops the fraction, so a time at 05.999 seconds prints 05 and never 06.
    fmt::format_to(std::back_inserter(out), "{:%Y-%m-%dT%H:%M:%SZ} ", fmt::gmtime(seconds));
    if (colour) {
        append(out, level_colour(level));
    }
    fmt::format_to(std::back_inserter(out), "{:<5}", level_name(level));
    if (colour) {
        append(out, reset);
    }
    // An empty target adds no blank, which gives "WARN ]".
    if (!target.empty()) {
        out.push_back(' ');
        append(out, target);
    }
    append_bracket(out, "]", colour);
    out.push_back(' ');
    // A message that ends in a line break ends with a line of four blanks, followed by the final
    // break.
    for (const char c : message) {
        out.push_back(c);
        if (c == '\n') {
            append(out, "    ");
        }
    }
    out.push_back('\n');
}

}  // namespace halvane::logging
