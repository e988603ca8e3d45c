#pragma once

#include "control/engine.hpp"

namespace halvane::tandrel {

// The connection run that engine_connect starts on the engine thread, on this system's platform:
// the host route in the main routing table and the TUN adapter.
engine::ConnectionRun make_connection_run();

}  // namespace halvane::tandrel
