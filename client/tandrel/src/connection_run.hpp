#pragma once

#include "control/engine.hpp"

namespace halvane::tandrel {

// The engine as tandrel runs it, on this system's platform: the host route in the main routing
// table, the TUN adapter, and the console and the process's logger as the engine's sink.
engine::Engine make_engine();

}  // namespace halvane::tandrel
