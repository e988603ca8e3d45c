#pragma once

#include <level.hpp>

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace halvane::engine {

// The console stream a line of the engine belongs on.
enum class ConsoleStream { out, err };

// Everything the engine has to say goes through one sink that the program hands it: its log
// records and the few lines the product prints on standard output and standard error. The engine
// only reports; where the text ends up is the program's decision. The engine calls it on its engine
// threads, so an implementation must accept calls from any thread.
class EngineSink {
public:
    virtual ~EngineSink() = default;

    // Whether a record of this level would be kept; a record that would not is never formatted.
    [[nodiscard]] virtual bool wants(logging::Level level) const = 0;
    // One log record of the engine.
    virtual void record(logging::Level level, std::string_view message) = 0;
    // One console line, given without its line end.
    virtual void print_line(ConsoleStream stream, std::string_view line) = 0;

    template <class... Args>
    void log(logging::Level level, fmt::format_string<Args...> format, Args&&... args)
    {
        if (wants(level)) {
            record(level, fmt::format(format, std::forward<Args>(args)...));
        }
    }

    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args)
    {
        log(logging::Level::Error, format, std::forward<Args>(args)...);
    }

    template <class... Args>
    void warn(fmt::format_string<Args...> format, Args&&... args)
    {
        log(logging::Level::Warn, format, std::forward<Args>(args)...);
    }

    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args)
    {
        log(logging::Level::Info, format, std::forward<Args>(args)...);
    }

    template <class... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args)
    {
        log(logging::Level::Debug, format, std::forward<Args>(args)...);
    }
};

}  // namespace halvane::engine
