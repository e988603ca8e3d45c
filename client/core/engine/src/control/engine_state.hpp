#pragma once

#include <cstdint>
#include <string_view>

namespace halvane::engine {

// Where the current (or last) connection run stands. The status answer shows the name.
enum class EngineState : std::uint8_t {
    NotRunning = 0,
    ConnectingTLS = 1,
    ConnectingTLSFailed = 2,
    Auth = 3,
    AuthFailed = 4,
    ConnectTunnel = 5,
    ConnectTunnelFailed = 6,
    CreateTun = 7,
    CreateTunFailed = 8,
    Running = 9,
};

std::string_view engine_state_name(EngineState state);

}  // namespace halvane::engine
