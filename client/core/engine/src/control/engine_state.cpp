/*
 * Gives each engine state the name that the status answer shows, spelled exactly as its
 * enumerator.
 */
#include "control/engine_state.hpp"

namespace halvane::engine {

std::string_view engine_state_name(EngineState state)
{
    switch (state) {
    case EngineState::NotRunning: return "NotRunning";
    case EngineState::ConnectingTLS: return "ConnectingTLS";
    case EngineState::ConnectingTLSFailed: return "ConnectingTLSFailed";
    case EngineState::Auth: return "Auth";
    case EngineState::AuthFailed: return "AuthFailed";
    case EngineState::ConnectTunnel: return "ConnectTunnel";
    case EngineState::ConnectTunnelFailed: return "ConnectTunnelFailed";
    case EngineState::CreateTun: return "CreateTun";
    case EngineState::CreateTunFailed: return "CreateTunFailed";
    case EngineState::Running: return "Running";
    }
    // A value outside the ten enumerators, which a cast can produce, falls through the switch and
    // reads as NotRunning.
    return "NotRunning";
}

}  // namespace halvane::engine
