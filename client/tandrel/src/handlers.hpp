#pragma once

#include "app_state.hpp"
#include "connect_request.hpp"
#include "server/response.hpp"
#include "status_answers.hpp"

namespace halvane::tandrel {

server::Response connect(const AppState& state, const ConnectRequest& request);
// Blocks the calling worker until the stopped run's engine thread has ended.
server::Response disconnect(const AppState& state);
server::Response status(const AppState& state, StatusAnswers& answers);
server::Response metrics();

}  // namespace halvane::tandrel
