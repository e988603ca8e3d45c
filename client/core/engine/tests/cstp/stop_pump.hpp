#pragma once

#include "control/cancellation_token.hpp"
#include "cstp/relay_tunnel.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <optional>

namespace halvane::engine::test {

// Ends a pump that a test left running when it gave up, while what the pump works on is still
// there. A pump parked on its own wake-up holds its coroutine frame itself, so the end of the
// runtime would not free it, and LeakSanitizer's report of its buffers would bury the assertion
// that failed. Runs `io` until `result` is set, for a bound that a pump which stops at all stays far
// below (its write time-out at most); false when it did not stop.
inline bool stop_pump(asio::io_context& io, CancellationToken& token, const std::optional<RelayResult>& result)
{
    if (result) {
        return true;
    }
    token.cancel();
    io.restart();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!result && io.run_one_until(give_up) > 0) {
    }
    return result.has_value();
}

}  // namespace halvane::engine::test
