#pragma once

#include "app_state.hpp"
#include "server/app.hpp"

#include <memory>

namespace halvane::tandrel {

// A worker's application: the shared AppState and the four routes, in this order: POST /connect,
// POST /disconnect, GET /status, GET /metrics.
server::App build_app(std::shared_ptr<const AppState> state);

}  // namespace halvane::tandrel
