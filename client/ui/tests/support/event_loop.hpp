#pragma once

#include <chrono>
#include <functional>

namespace halvane::ui::testing {

// Runs the event loop until `condition` holds or `limit` has passed; says whether it holds.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the event loop for `duration`.
void runEventsFor(std::chrono::milliseconds duration);

}  // namespace halvane::ui::testing
