#pragma once

#include "filter.hpp"
#include "level.hpp"

#include <fmt/format.h>

#include <string_view>

namespace halvane::logging {

// The filter variable ("info", "tandrel=debug,warn/regex", ...) and the colour variable
// ("always", "never", anything else automatic) of every background program.
inline constexpr const char* kFilterVariable = "HALVANE_LOG";
inline constexpr const char* kStyleVariable = "HALVANE_LOG_STYLE";

// Installs the process-wide logger from the environment. `default_filter` is the filter text when
// the filter variable is absent or not valid UTF-8; a variable that is set but empty admits errors
// only. Complaints about the filter text go to standard error. Records go to standard error.
void install_from_environment(std::string_view default_filter);

// Installs the logger with explicit settings, writing to `fd`.
void install(Filter filter, bool colour, int fd);

// Whether a record of this level and target would be written; cheap enough for every log call.
bool enabled(Level level, std::string_view target);

// Writes one record, if the filter admits its message, in one write under the output's lock.
void write_record(Level level, std::string_view target, std::string_view message);

// The calling thread's buffer for formatting messages, kept for its next record.
fmt::memory_buffer& thread_message_buffer();

template <class... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    if (!enabled(level, target)) {
        return;
    }
    auto& message = thread_message_buffer();
    message.clear();
    fmt::vformat_to(std::back_inserter(message), format, fmt::make_format_args(args...));
    write_record(level, target, {message.data(), message.size()});
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log(Level::Error, target, format, std::forward<Args>(args)...);
}

template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log(Level::Warn, target, format, std::forward<Args>(args)...);
}

template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log(Level::Info, target, format, std::forward<Args>(args)...);
}

template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log(Level::Debug, target, format, std::forward<Args>(args)...);
}

template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log(Level::Trace, target, format, std::forward<Args>(args)...);
}

}  // namespace halvane::logging
