#pragma once

#include "sink/engine_sink.hpp"

namespace halvane::tandrel {

// Where tandrel sends what the engine says: records to the process's logger under the engine's
// target, console lines to standard output and standard error, each line written whole and
// flushed at once so that it is out before the engine's next step.
class ConsoleSink final : public engine::EngineSink {
public:
    [[nodiscard]] bool wants(logging::Level level) const override;
    void record(logging::Level level, std::string_view message) override;
    void print_line(engine::ConsoleStream stream, std::string_view line) override;
};

}  // namespace halvane::tandrel
