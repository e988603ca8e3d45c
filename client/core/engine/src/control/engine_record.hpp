#pragma once

#include "control/byte_counter.hpp"
#include "control/cancellation_token.hpp"
#include "control/engine_state.hpp"
#include "control/engine_thread.hpp"
#include "control/poisonable_mutex.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halvane::engine {

// The record that the control service and the running connection share, one per process.
struct EngineInner {
    // Start of the current run; absent when no run is active.
    std::optional<std::chrono::steady_clock::time_point> started_at;
    // Traffic from the adapter to the gateway and back; shared with every run, never reset.
    ByteCounter bytes_in = make_byte_counter();
    ByteCounter bytes_out = make_byte_counter();
    SharedCancellationToken cancel_token;  // null when no run is active
    std::optional<EngineThread> engine_thread;
    std::uint32_t reconnect_attempts = 0;
    bool running = false;
    // The tunnel of the current run came up at least once, so a failure may be retried.
    bool established = false;
    EngineState state = EngineState::NotRunning;
    // A disconnect has taken the run out and still waits for its engine thread.
    bool stopping = false;
};

using EngineRecord = PoisonableMutex<EngineInner>;
using SharedEngineRecord = std::shared_ptr<EngineRecord>;

// The arguments of one run, as the client sent them.
struct EngineConfig {
    std::string gateway;  // host name or address, ':' and the port
    std::optional<std::string> username;
    std::optional<std::string> password;
};

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

}  // namespace halvane::engine
