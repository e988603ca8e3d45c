/*
 * Connects the engine's sink interface to the process logger, under the engine's log target, and
 * to the standard streams.
 */
#include "console_sink.hpp"

#include "control/engine.hpp"

#include <logger.hpp>

#include <cstdio>
#include <string>

namespace halvane::tandrel {

bool ConsoleSink::wants(logging::Level level) const
{
    return logging::enabled(level, engine::kEngineLogTarget);
}

void ConsoleSink::record(logging::Level level, std::string_view message)
{
    logging::write_record(level, engine::kEngineLogTarget, message);
}

void ConsoleSink::print_line(engine::ConsoleStream stream, std::string_view line)
{
    // Any stream value other than out goes to standard error.
    std::FILE* to = stream == engine::ConsoleStream::out ? stdout : stderr;
    // The newline is appended first so the line goes out in a single fwrite, then the flush sends
    // it out at once.
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

}  // namespace halvane::tandrel
