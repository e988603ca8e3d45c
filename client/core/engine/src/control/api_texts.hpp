#pragma once

#include "control/engine_state.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::engine {

// The answer of a connect or disconnect: {"ok":true,"status":"connecting"}.
struct ApiResult {
    bool ok;
    std::string_view status;
};

std::string write_api_result(const ApiResult& result);

// What the status operation reads from the record.
struct StatusReport {
    std::uint64_t bytes_in;
    std::uint64_t bytes_out;
    bool running;
    EngineState state;
    // Whole seconds since the run started; absent when no run is active.
    std::optional<std::uint64_t> uptime_secs;
};

// Whole seconds from `started_at` to `now`, rounded down; 0 should the clock go backwards.
std::optional<std::uint64_t> uptime_seconds(std::optional<std::chrono::steady_clock::time_point> started_at,
                                            std::chrono::steady_clock::time_point now);

// {"ok":true,"state":"connected","engine_state":"Running","uptime_secs":42,"bytes_in":1,"bytes_out":2}
std::string write_status_report(const StatusReport& report);

}  // namespace halvane::engine
