#pragma once

#include "error.hpp"
#include "running_service.hpp"
#include "service_installation.hpp"

#include <expected>

namespace halvane::service_host {

// Runs tandrel in the foreground and waits for it; its exit code is logged, not passed on.
std::expected<void, Error> run_console();

// Creates the service for this executable, describes it and starts it once.
std::expected<void, Error> install_service(ServiceInstallation& manager);

// Asks the service to stop, without waiting, and deletes it.
std::expected<void, Error> uninstall_service(ServiceInstallation& manager);

// Hands this thread to the service dispatcher until the service has stopped.
std::expected<void, Error> run_service(RunningService& manager);

}  // namespace halvane::service_host
