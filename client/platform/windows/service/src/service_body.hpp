#pragma once

#include "child_process.hpp"
#include "running_service.hpp"
#include "stop_channel.hpp"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace halvane::service_host {

struct ServiceBodySettings {
    // How long the body waits for the killed child to end, and how often it looks.
    std::chrono::milliseconds kill_wait_limit{5000};
    std::chrono::milliseconds kill_wait_step{100};
};

// The service: starts tandrel once, reports running, waits for a stop request, then kills the
// child and waits a bounded time for it. It does not watch or restart the child.
void service_main(RunningService& manager, std::span<const std::string> arguments,
                  const ServiceBodySettings& settings = {});

// Stop and shutdown send on the body's stop channel; interrogate is answered; every other
// control is not implemented.
std::uint32_t service_control_handler(std::uint32_t control, const StopSender& context);

// Looks every `step` whether the child has ended, until it has, the look fails, or `limit` has
// passed; a child still running then is left running.
void wait_for_child_exit(ChildProcess& child, std::chrono::milliseconds limit, std::chrono::milliseconds step);

}  // namespace halvane::service_host
