#pragma once

#include "control/engine.hpp"

namespace halvane::tandrel {

// The service's application data: one per process, shared by every worker, never changed after
// start. The engine record in it has its own lock.
struct AppState {
    engine::Engine engine;
};

inline constexpr std::string_view kLogTarget = "tandrel";

}  // namespace halvane::tandrel
